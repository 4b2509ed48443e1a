// Refusing a run where two of its files are one: an output written over an
// input (or over the action, the mask, the registry) would lose it.
#pragma once

#include <string>
#include <vector>

namespace qcli {

struct NamedFile {
    std::string role;  // "IN", "OUT", "--record", ...
    std::string path;  // "-" (a stream) is never compared
};

// Throws UsageError naming both when two name the same file: by device and
// inode where the file exists, by the absolute path with links followed
// where it does not yet.
void RefuseSameFiles(const std::vector<NamedFile>& files);

}  // namespace qcli

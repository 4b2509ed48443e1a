// The registry file as one run of the tool uses it: read before the run,
// written after it when the filter changed a persistent entry. Problems
// with the file never stop a run: they are reported as warnings, and the
// run goes on with an empty registry. A path that is not a regular file is
// the exception: it is refused before anything is read.
#pragma once

#include <string>

#include "scripting/registry_file.h"

namespace qcli {

class RegistrySession {
public:
    // fresh: an empty registry in memory only, the file neither read nor
    // written. Otherwise the file chosen, or the default one, is read.
    // Throws qhost::RegistryFileError for a path that is not a regular
    // file.
    RegistrySession(const std::string& chosenPath, bool fresh);

    const qhost::RegistryEntries& entries() const { return loaded_.entries; }
    // The file used; empty when in memory only.
    const std::string& path() const { return path_; }
    // Writes the entries if they differ from what was read and the file
    // may be written.
    void SaveIfChanged(const qhost::RegistryEntries& now);

private:
    std::string path_;  // empty: in memory only
    qhost::RegistryLoad loaded_;
};

// "quillantrix: warning: <message>" on standard error.
void Warn(const std::string& message);

}  // namespace qcli

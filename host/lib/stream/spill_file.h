// stream/: the document of a tool run held as a stream of rows: decoded
// when the filter first asks for them, written and dropped once it has
// moved past them, and spilled to a memory-mapped file on disk when the
// filter's walk leaves that order.
//
// A file on disk mapped into memory, for rows that do not fit the stream
// window. The file has no name once created (POSIX) or goes when closed
// (Windows): nothing is left behind, whatever ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qhost {

class SpillFile {
public:
    // Creates a file of `bytes` bytes in `folder`, its space reserved
    // where the file system allows, and maps it. Throws ImageFileError
    // naming the folder (for example when the disk has too little space).
    SpillFile(const std::string& folder, uint64_t bytes);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t size() const { return bytes_; }
    // Lets the system drop [offset, offset + bytes) from memory: their
    // contents stay in the file and come back when next touched.
    void Release(uint64_t offset, uint64_t bytes) const;

private:
    uint8_t* data_ = nullptr;
    uint64_t bytes_ = 0;
#if defined(_WIN32)
    void* file_ = nullptr;
    void* mapping_ = nullptr;
#endif
};

// The folder spill files go to: $TMPDIR or the system's temporary folder.
std::string SpillFolder();

}  // namespace qhost

// A file of the fuzzer's own for targets that read from a path: in memory
// (/dev/shm) where there is such a folder, else in /tmp, and removed when
// the fuzzer ends. Writing it anew for every input on a disk would slow the
// run a hundredfold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

class ScratchFile {
public:
    explicit ScratchFile(const char* stem)
        : path_(std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                "/quillantrix-fuzz-" + stem + "-" + std::to_string(getpid())) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

    // Writes the bytes as the whole file; false when that fails.
    bool write(const uint8_t* data, size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr) return false;
        const bool written = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

private:
    std::string path_;
};

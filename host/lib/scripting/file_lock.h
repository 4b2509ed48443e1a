// An exclusive lock between processes over one file's name, held for the
// lifetime of the object and released when its process ends, however it
// ends. No file is left behind: on POSIX systems the file's folder is
// locked, on Windows a named mutex made from the file's full path.
#pragma once

#include <string>

namespace qhost {

class FileLock {
public:
    // Waits for the lock on `path` (whose folder must exist). Throws
    // RegistryFileError with the reason when it cannot be had.
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace qhost

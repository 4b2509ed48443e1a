/*
 * Implements FileLock twice. On Windows it derives a named mutex from the file's full path and
 * waits for it; on POSIX systems it opens the file's folder and takes an exclusive flock on it.
 * The lock is taken in the constructor, which waits for as long as another holder keeps it, and
 * given up in the destructor.
 */
#include "scripting/file_lock.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "imagefile/image_error.h"
#include "scripting/registry_file.h"

namespace qhost {

#if defined(_WIN32)

FileLock::FileLock(const std::string& path) {
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string name = "Local\\quillantrix-lock-";
    const std::string id = length > 0 && length < sizeof full ? std::string(full, length) : path;
    // Separators and colons become '_' and letters are lowercased, so the same file named with
    // different case or separators gives the same mutex name.
    for (char c : id) name += (c == '\\' || c == '/' || c == ':') ? '_' : char(std::tolower((unsigned char)c));
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    if (h == nullptr) throw RegistryFileError("cannot lock " + QuotedPath(path));
    const DWORD waited = WaitForSingleObject(h, INFINITE);
    // An abandoned mutex (its owner ended) is owned now all the same.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(h);
        throw RegistryFileError("cannot lock " + QuotedPath(path));
    }
    handle_ = h;
}

FileLock::~FileLock() {
    if (handle_ == nullptr) return;
    ReleaseMutex(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
}

#else

FileLock::FileLock(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "reg.json" locks ".", "/reg.json" locks "/", and "a/b/reg.json" locks "a/b".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw RegistryFileError("cannot lock the folder of " + QuotedPath(path) + ": " + std::strerror(errno));
    while (flock(fd_, LOCK_EX) != 0) {
        // A signal that interrupts the wait makes it start again rather than fail.
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd_);
        throw RegistryFileError("cannot lock the folder of " + QuotedPath(path) + ": " + std::strerror(error));
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);
}

#endif

}  // namespace qhost

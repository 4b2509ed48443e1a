#include "imagefile/image_temp_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "imagefile/image_error.h"

namespace qhost {

namespace {

std::atomic<unsigned> gTemporaryCounter{0};

int ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return int(getpid());
#endif
}

// Creates the file exclusively; returns 0 or an errno value.
int CreateExclusive(const std::string& path, const std::string& target) {
#if defined(_WIN32)
    (void)target;
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno;
    _close(fd);
    return 0;
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        fchmod(fd, existing.st_mode & 07777);
    close(fd);
    return 0;
#endif
}

}  // namespace

TemporaryFile TemporaryFile::CreateBeside(const std::string& target) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = target + "." + std::to_string(ProcessId()) + "." +
                                 std::to_string(gTemporaryCounter++) + ".tmp";
        error = CreateExclusive(path, target);
        if (error == 0) return TemporaryFile(path);
    }
    throw ImageFileError(target, "cannot create a temporary file beside " + QuotedPath(target) +
                                     ": " + std::strerror(error));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), owned_(other.owned_) {
    other.owned_ = false;
}

TemporaryFile::~TemporaryFile() {
    if (owned_) std::remove(path_.c_str());
}

void TemporaryFile::CommitTo(const std::string& target) {
#if defined(_WIN32)
    if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string reason = std::system_category().message(int(GetLastError()));
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                                   reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        throw ImageFileError(target, "cannot replace " + QuotedPath(target) + ": " + reason);
    }
#else
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool synced = fsync(fd) == 0;
        const int syncError = errno;
        close(fd);
        if (!synced) throw ImageFileError::System("write", target, syncError);
    }
    if (std::rename(path_.c_str(), target.c_str()) != 0)
        throw ImageFileError::System("replace", target, errno);
#endif
    owned_ = false;
}

}  // namespace qhost

#include "imagefile/image_temp_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "imagefile/image_error.h"

namespace qhost {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = ".quillantrix-";
constexpr const char* kSuffix = ".tmp";

std::atomic<unsigned> gTemporaryCounter{0};

// The temporary files of this process, for RemoveTemporaryFilesForExit.
std::mutex gLiveMutex;
std::set<std::string> gLive;
bool gExiting = false;

int ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return int(getpid());
#endif
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

#if !defined(_WIN32)
mode_t CreationMask() {
    // Read once, before any thread of the tool could create files.
    static const mode_t mask = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether the process that named a temporary file ".quillantrix-<pid>-..."
// may still run (on this machine): its file is then left alone, also in
// the moment between creating the file and locking it.
bool MayBeRunning(const std::string& name) {
    const char* digits = name.c_str() + std::strlen(kPrefix);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0) return true;
    if (pid == long(getpid())) return true;
    return kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Removes the temporary files in the folder whose process has ended: its
// process is gone, and so is the lock it held on the file.
void RemoveAbandoned(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!done.insert(folder).second) return;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) != 0 || !EndsWith(name, kSuffix) || MayBeRunning(name)) continue;
        const std::string path = folder + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the same file under that name: remove it.
            struct stat now;
            if (lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                unlink(path.c_str());
        }
        close(fd);
    }
    closedir(dir);
}
#endif

}  // namespace

std::string FollowLinks(const std::string& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (ec || status.type() != fs::file_type::symlink) return current.string();
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) throw ImageFileError::Problem(path, "cannot follow the link: " + ec.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw ImageFileError::Problem(path, "too many levels of symbolic links");
}

void CheckReplaceable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw ImageFileError::System("replace", path, errno);
    }
    if ((st.st_mode & S_IFMT) != S_IFREG)
        throw ImageFileError::Problem(path, "not a regular file; only regular files are replaced");
#if defined(_WIN32)
    const bool writable = (st.st_mode & _S_IWRITE) != 0;
#else
    // Write-protected files are refused even where the user could replace
    // them (the folder is writable, or the user is root).
    const bool writable = (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
#endif
    if (!writable) throw ImageFileError::Problem(path, "the file is write-protected; it was left as it is");
}

TemporaryFile TemporaryFile::CreateBeside(const std::string& target) {
    const std::string resolved = FollowLinks(target);
    CheckReplaceable(resolved);
    const std::string folder = FolderOf(resolved);
    int finalMode = 0;
#if !defined(_WIN32)
    struct stat existing;
    finalMode = stat(resolved.c_str(), &existing) == 0 ? int(existing.st_mode & 07777)
                                                        : int(0666 & ~CreationMask());
    RemoveAbandoned(folder);
#endif
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = folder + kPrefix + std::to_string(ProcessId()) + "-" +
                                 std::to_string(gTemporaryCounter++) + kSuffix;
        std::lock_guard<std::mutex> lock(gLiveMutex);
        if (gExiting) throw ImageFileError::Problem(target, "interrupted");
#if defined(_WIN32)
        const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            error = errno;
            continue;
        }
        _close(fd);
        gLive.insert(path);
        return TemporaryFile(path, resolved, -1, finalMode);
#else
        // Owner-only until committed: the writers open it by name.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            continue;
        }
        flock(fd, LOCK_EX | LOCK_NB);
        gLive.insert(path);
        return TemporaryFile(path, resolved, fd, finalMode);
#endif
    }
    throw ImageFileError(target, "cannot create a temporary file beside " + QuotedPath(target) + ": " +
                                     std::strerror(error));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)),
      resolvedTarget_(std::move(other.resolvedTarget_)),
      lock_(other.lock_),
      finalMode_(other.finalMode_),
      owned_(other.owned_) {
    other.owned_ = false;
    other.lock_ = -1;
}

void TemporaryFile::release() {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (owned_) {
        std::remove(path_.c_str());
        gLive.erase(path_);
        owned_ = false;
    }
#if !defined(_WIN32)
    if (lock_ >= 0) close(lock_);
#endif
    lock_ = -1;
}

TemporaryFile::~TemporaryFile() { release(); }

void TemporaryFile::CommitTo(const std::string& target) {
#if defined(_WIN32)
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (gExiting) throw ImageFileError::Problem(target, "interrupted");
    if (!MoveFileExA(path_.c_str(), resolvedTarget_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string reason = std::system_category().message(int(GetLastError()));
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                                   reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        throw ImageFileError(target, "cannot replace " + QuotedPath(target) + ": " + reason);
    }
#else
    if (fchmod(lock_, mode_t(finalMode_)) != 0 || fsync(lock_) != 0)
        throw ImageFileError::System("write", target, errno);
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (gExiting) throw ImageFileError::Problem(target, "interrupted");
    if (std::rename(path_.c_str(), resolvedTarget_.c_str()) != 0)
        throw ImageFileError::System("replace", target, errno);
    close(lock_);
    lock_ = -1;
#endif
    gLive.erase(path_);
    owned_ = false;
}

void RemoveTemporaryFilesForExit() {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    gExiting = true;  // nothing is created or committed from here on
    for (const std::string& path : gLive) std::remove(path.c_str());
    gLive.clear();
}

std::unique_lock<std::mutex> HoldWhileCreating(const std::string& displayName) {
    std::unique_lock<std::mutex> lock(gLiveMutex);
    if (gExiting) throw ImageFileError::Problem(displayName, "interrupted");
    return lock;
}

}  // namespace qhost

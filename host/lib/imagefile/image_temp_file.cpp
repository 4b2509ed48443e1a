#include "imagefile/image_temp_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <share.h>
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

// The temporary files of this process, for RemoveTemporaryFilesForExit,
// each with the descriptor that holds it (Windows) or -1.
std::mutex gLiveMutex;
std::map<std::string, int> gLive;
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

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The process id in a temporary file's name ".quillantrix-<pid>-...", or 0.
long ProcessIdInName(const std::string& name) {
    const char* digits = name.c_str() + std::strlen(kPrefix);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    return end == digits || *end != '-' || pid <= 0 ? 0 : pid;
}

#if defined(_WIN32)
// Whether the process that named a temporary file may still run: its file
// is then left alone. A process that has ended has also closed the handle
// through which it kept others from deleting the file.
bool MayBeRunning(const std::string& name) {
    const long pid = ProcessIdInName(name);
    if (pid == 0 || pid == long(_getpid())) return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    const DWORD state = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return state == WAIT_TIMEOUT;
}

// Removes the temporary files in the folder whose process has ended. A
// file still held open by a process (one ending at this moment) cannot be
// deleted and stays for a later run.
void RemoveAbandoned(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!done.insert(folder).second) return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + kPrefix + "*" + kSuffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EndsWith(name, kSuffix) ||
            MayBeRunning(name))
            continue;
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
#else
mode_t CreationMask() {
    // Read once, before any thread of the tool could create files.
    static const mode_t mask = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

// Whether the process that named a temporary file ".quillantrix-<pid>-..."
// may still run (on this machine): its file is then left alone, also in
// the moment between creating the file and locking it.
bool MayBeRunning(const std::string& name) {
    const long pid = ProcessIdInName(name);
    if (pid == 0 || pid == long(getpid())) return true;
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
#endif
    RemoveAbandoned(folder);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = folder + kPrefix + std::to_string(ProcessId()) + "-" +
                                 std::to_string(gTemporaryCounter++) + kSuffix;
        std::lock_guard<std::mutex> lock(gLiveMutex);
        if (gExiting) throw ImageFileError::Problem(target, "interrupted");
#if defined(_WIN32)
        // Held open while this process lives, sharing reading and writing
        // but not deletion: another run cannot remove it meanwhile.
        const int fd = _sopen(path.c_str(), _O_RDONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                              _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            error = errno;
            continue;
        }
        gLive[path] = fd;
        return TemporaryFile(path, resolved, fd, finalMode);
#else
        // Owner-only until committed: the writers open it by name.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            continue;
        }
        flock(fd, LOCK_EX | LOCK_NB);
        gLive[path] = -1;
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
#if defined(_WIN32)
    // The file cannot be removed while held; one that the exit path has
    // closed and removed already is left to it.
    if (owned_ && gLive.count(path_) == 0) {
        owned_ = false;
        lock_ = -1;
    }
    if (lock_ >= 0) _close(lock_);
    lock_ = -1;
#endif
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
    // Renaming needs the file no longer held.
    if (lock_ >= 0) _close(lock_);
    lock_ = -1;
    gLive[path_] = -1;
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
    for (const auto& [path, held] : gLive) {
#if defined(_WIN32)
        if (held >= 0) _close(held);
#endif
        (void)held;
        std::remove(path.c_str());
    }
    gLive.clear();
}

std::unique_lock<std::mutex> HoldWhileCreating(const std::string& displayName) {
    std::unique_lock<std::mutex> lock(gLiveMutex);
    if (gExiting) throw ImageFileError::Problem(displayName, "interrupted");
    return lock;
}

}  // namespace qhost

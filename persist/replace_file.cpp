/*
 * Replaces a file's contents by writing the bytes to a newly created file in the target's folder,
 * flushing it, and renaming it over the target, so an existing target is either fully replaced or
 * left untouched. replaceFileContents rejects a null or empty path and, outside Windows, first
 * resolves a symbolic link so that the rename replaces the linked file and not the link. Each
 * platform's replaceContents checks that the target may be replaced, finds an unused temporary
 * name, writes, flushes and closes, then renames. Any failure after the temporary file exists
 * deletes it. The process number and the counter together keep temporary names distinct.
 */
#include "replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Advanced on every name made, so retries within one process get different names.
unsigned gTemporaryCounter = 0;

int processNumber() {
#if defined(_WIN32)
    return _getpid();
#else
    return int(getpid());
#endif
}

// On Windows a drive colon also ends the folder part, so "C:a.qvz" keeps "C:" as its folder.
bool isSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// "<folder of the target>~qvz<process>-<n>.tmp": short, so that a target
// whose name is already as long as the file system allows still gets one.
std::string temporaryNameBeside(const std::string& target) {
    // Walks back to just after the last separator: "dir/a.qvz" keeps "dir/", and a bare "a.qvz"
    // keeps nothing, so the temporary lands in the current directory.
    size_t end = target.size();
    while (end > 0 && !isSeparator(target[end - 1])) --end;
    return target.substr(0, end) + "~qvz" + std::to_string(processNumber()) + "-" +
           std::to_string(gTemporaryCounter++) + ".tmp";
}

#if defined(_WIN32)

replaceFileResult replaceContents(const std::string& target, const unsigned char* data, size_t size) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    // A directory or a read-only file is refused before anything is created; a missing target
    // (INVALID_FILE_ATTRIBUTES) passes and is created by the rename.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return replaceFileCannotOpen;

    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails on an existing name, so up to 100 names are tried; any other error ends the
    // search, since another name would not help.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryNameBeside(target);
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) return replaceFileCannotOpen;

    bool written = true;
    size_t done = 0;
    while (written && done < size) {
        DWORD count = 0;
        // WriteFile takes a DWORD count, so each call writes at most 0x10000000 bytes; a call that
        // writes zero bytes ends the loop as a failure.
        const DWORD chunk = DWORD(size - done > 0x10000000 ? 0x10000000 : size - done);
        written = WriteFile(file, data + done, chunk, &count, nullptr) && count > 0;
        done += count;
    }
    written = written && FlushFileBuffers(file);
    // The handle is closed even after a failed write, so the temporary file can be deleted below.
    written = CloseHandle(file) && written;
    if (written)
        written = MoveFileExA(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!written) {
        DeleteFileA(temporary.c_str());
        return replaceFileWriteFailed;
    }
    return replaceFileDone;
}

#else

// A link is followed so that the link itself stays in place.
std::string resolvedTarget(const char* path) {
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) != nullptr) return resolved;
    }
    return path;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t count = write(fd, data + done, size - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += size_t(count);
    }
    return true;
}

replaceFileResult replaceContents(const std::string& target, const unsigned char* data, size_t size) {
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || access(target.c_str(), W_OK) != 0))
        return replaceFileCannotOpen;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameBeside(target);
        // O_EXCL makes creation fail on an existing name, the same collision check as CREATE_NEW;
        // the umask still reduces 0666.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return replaceFileCannotOpen;

    if (exists) {
        // Copies the permission bits, including the setuid, setgid and sticky bits, so the
        // replacement keeps the old file's mode.
        fchmod(fd, existing.st_mode & 07777);
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only the owner may give a file away; the new file stays the saver's.
        }
    }
    // fsync comes before the rename, so the target's name never points at data that has not
    // reached the disk.
    bool written = writeAll(fd, data, size) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    // rename replaces the target in one step only within one file system, which is why the
    // temporary file is made in the target's own folder.
    if (written) written = rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        unlink(temporary.c_str());
        return replaceFileWriteFailed;
    }
    return replaceFileDone;
}

#endif

}  // namespace

replaceFileResult replaceFileContents(const char* path, const unsigned char* data, size_t size) {
    if (path == nullptr || *path == '\0') return replaceFileCannotOpen;
#if defined(_WIN32)
    return replaceContents(path, data, size);
#else
    // Only a path that is itself a link is resolved; when realpath fails, the link's own path is
    // used.
    return replaceContents(resolvedTarget(path), data, size);
#endif
}

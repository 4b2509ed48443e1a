// A temporary file beside a target file, created empty and exclusively,
// renamed over the target by CommitTo and removed by the destructor unless
// committed. Used to replace a file only once it is completely written.
//
// Every file the host writes this way follows symbolic links: a link keeps
// pointing where it did and the file it names is replaced, as an editor's
// Save does. A target that exists but is not a regular file (a device, a
// pipe, a folder) is refused, and so is a write-protected one.
//
// Temporary names are short and the target's length does not matter:
// ".quillantrix-<process>-<n>.tmp" in the target's folder. On POSIX systems
// the file is locked while its process lives, so that a later run creating
// a temporary file in that folder can recognise one left by a killed
// process (no such process, and no lock) and remove it.
#pragma once

#include <mutex>
#include <string>

namespace qhost {

class TemporaryFile {
public:
    // Creates the temporary file in the folder of the file that `target`
    // names (after following links), with the target's permissions once
    // committed when it exists. Throws ImageFileError naming the target.
    static TemporaryFile CreateBeside(const std::string& target);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::string& path() const { return path_; }
    // The file that CommitTo replaces: the target with its links followed.
    const std::string& resolvedTarget() const { return resolvedTarget_; }

    // Flushes the file to the disk and renames it over the file that the
    // target given to CreateBeside names; `target` names it in messages.
    // Throws ImageFileError naming the target; the temporary file is then
    // still removed by the destructor.
    void CommitTo(const std::string& target);

private:
    TemporaryFile(std::string path, std::string resolvedTarget, int lockHandle, int finalMode)
        : path_(std::move(path)), resolvedTarget_(std::move(resolvedTarget)), lock_(lockHandle),
          finalMode_(finalMode) {}
    void release();

    std::string path_;
    std::string resolvedTarget_;
    int lock_ = -1;      // an open descriptor of the file: locked (POSIX), or held without
                         // sharing deletion (Windows)
    int finalMode_ = 0;  // POSIX: the permissions the committed file gets
    bool owned_ = true;
};

// The path of the file a write to `path` replaces: symbolic links followed
// to the last name (which need not exist yet). Throws ImageFileError for a
// chain of links that does not end.
std::string FollowLinks(const std::string& path);

// Throws ImageFileError naming `path` when the file that would be written
// there cannot be replaced: an existing file that is not a regular file,
// or is write-protected. A missing file passes.
void CheckReplaceable(const std::string& path);

// Removes every temporary file of this process at once and keeps any from
// being committed afterwards: for a process about to end on a signal.
// Safe to call from any thread, but not from a signal handler.
void RemoveTemporaryFilesForExit();

// Held while a file is opened for writing by its name, which may create it:
// the removal above waits for it, and once the process is ending it throws
// ImageFileError naming displayName instead, so that no temporary file is
// made anew after it was removed.
std::unique_lock<std::mutex> HoldWhileCreating(const std::string& displayName);

}  // namespace qhost

// A temporary file beside a target file, created empty and exclusively,
// renamed over the target by CommitTo and removed by the destructor unless
// committed. Used to replace a file only once it is completely written.
#pragma once

#include <string>

namespace qhost {

class TemporaryFile {
public:
    // Creates "<target>.<process>.<n>.tmp" in the target's folder, with the
    // target's permissions when it exists. Throws ImageFileError naming the
    // target.
    static TemporaryFile CreateBeside(const std::string& target);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::string& path() const { return path_; }

    // Flushes the file to the disk and renames it over the target, which it
    // replaces as a whole. Throws ImageFileError naming the target; the
    // temporary file is then still removed by the destructor.
    void CommitTo(const std::string& target);

private:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
    bool owned_ = true;
};

}  // namespace qhost

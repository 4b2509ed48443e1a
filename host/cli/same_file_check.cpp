/*
 * Refuses a command line in which two named files turn out to be one file, by turning each path
 * into an identity string and looking for a repeat. Identity prefers the device and inode from
 * stat, which match hard links and different spellings of an existing file. Otherwise, and always
 * on Windows, it falls back to an absolute, link-followed, normalised path, lowercased on Windows.
 * RefuseSameFiles keeps the first file seen under each identity and throws UsageError at the first
 * repeat.
 */
#include "same_file_check.h"

#include <filesystem>
#include <map>
#include <system_error>

#include <sys/stat.h>

#include "imagefile/image_error.h"
#include "imagefile/image_temp_file.h"
#include "usage_error.h"

namespace qcli {

namespace {

// The "inode " and "path " prefixes keep the two kinds of identity from ever matching each other.
std::string Identity(const std::string& path) {
#if !defined(_WIN32)
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
    std::error_code ec;
    std::string resolved = path;
    try {
        // A path FollowLinks cannot resolve keeps its own text, so the check goes on instead of
        // failing.
        resolved = qhost::FollowLinks(path);
    } catch (const qhost::ImageFileError&) {
    }
    std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(resolved, ec), ec);
    // If either filesystem call set ec, the link-followed path is normalised as given instead.
    std::string name = (ec ? std::filesystem::path(resolved) : absolute).lexically_normal().string();
#if defined(_WIN32)
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
#endif
    return "path " + name;
}

}  // namespace

void RefuseSameFiles(const std::vector<NamedFile>& files) {
    std::map<std::string, const NamedFile*> seen;
    for (const NamedFile& file : files) {
        // Streams and empty paths name no file and are never compared, so several "-" entries do
        // not clash.
        if (file.path.empty() || file.path == "-") continue;
        // emplace leaves the first entry in place on a repeat, so the earlier file is the one
        // named first in the message.
        const auto [it, added] = seen.emplace(Identity(file.path), &file);
        if (added) continue;
        const NamedFile& other = *it->second;
        std::string message = other.role + " and " + file.role + " name the same file";
        message += other.path == file.path ? " " + qhost::QuotedPath(file.path)
                                           : " (" + qhost::QuotedPath(other.path) + " and " +
                                                 qhost::QuotedPath(file.path) + ")";
        throw UsageError(message + "; nothing was done");
    }
}

}  // namespace qcli

/*
 * Keeps the persistent registry entries in a JSON file between runs. FormatRegistry and
 * ParseRegistry convert between RegistryEntries and text that carries a format name and version.
 * LoadRegistryFile reads the file, treats a missing file as empty and moves a corrupt one aside.
 * SaveRegistryFile writes through a temporary file while holding a FileLock on the target.
 * Problems the loader can live with become warnings, and where saving could lose data they also
 * clear canSave; PeekRegistryFile and SaveRegistryFile throw RegistryFileError instead.
 */
#include "scripting/registry_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include "scripting/descriptor_text.h"
#include "imagefile/image_error.h"
#include "imagefile/image_temp_file.h"
#include "scripting/file_lock.h"

namespace qhost {

namespace {

using Json = nlohmann::json;

// ParseRegistry refuses a file whose "format" differs, and treats a "version" above kFormatVersion
// as LaterVersion rather than as corruption.
constexpr const char* kFormatName = "quillantrix-registry";
constexpr int kFormatVersion = 1;
// Far larger than any registry this host writes.
constexpr long kMaxRegistryFileBytes = 16L << 20;

// A later version of the format: understood by a later tool, so neither
// used nor replaced.
class LaterVersion : public RegistryFileError {
public:
    using RegistryFileError::RegistryFileError;
};

// JSON has no NaN or infinity, so non-finite floats are written as the strings FloatText gives
// ("nan", "inf", "-inf"), which ItemFromJson reads back. An integer item 'Zoom' of 2 becomes
// ["Zoom","integer",2].
Json ItemJson(const DescriptorItem& item) {
    Json value;
    switch (item.type) {
        case DescriptorItem::Type::Float:
            if (std::isfinite(item.floatValue)) value = item.floatValue;
            else value = FloatText(item.floatValue);
            break;
        case DescriptorItem::Type::Integer: value = item.integerValue; break;
        case DescriptorItem::Type::Boolean: value = item.booleanValue; break;
    }
    return Json::array({KeyText(item.key), TypeName(item.type), value});
}

DescriptorItem ItemFromJson(const Json& j, const std::string& where) {
    // fail is declared to return a DescriptorItem so that each check can end in a return, but it
    // always throws, with where in front of the reason.
    auto fail = [&](const std::string& reason) -> DescriptorItem {
        throw RegistryFileError(where + ": " + reason);
    };
    if (!j.is_array() || j.size() != 3) return fail("an item is not a [key, type, value] triple");
    if (!j[0].is_string()) return fail("an item's key is not a string");
    const std::optional<uint32_t> key = KeyFromText(j[0].get<std::string>());
    if (!key) return fail("'" + j[0].get<std::string>() + "' is not a key");
    if (!j[1].is_string()) return fail("an item's type is not a string");
    const std::optional<DescriptorItem::Type> type = TypeFromName(j[1].get<std::string>());
    if (!type) return fail("'" + j[1].get<std::string>() + "' is not a type");
    const Json& v = j[2];
    const std::string keyText = j[0].get<std::string>();
    switch (*type) {
        case DescriptorItem::Type::Float:
            // Any JSON number is taken as a float, so an integer 2 reads as 2.0.
            if (v.is_number()) return DescriptorItem::Float(*key, v.get<double>());
            if (v.is_string()) {
                const std::string s = v.get<std::string>();
                if (s == "nan") return DescriptorItem::Float(*key, std::numeric_limits<double>::quiet_NaN());
                if (s == "inf") return DescriptorItem::Float(*key, std::numeric_limits<double>::infinity());
                if (s == "-inf") return DescriptorItem::Float(*key, -std::numeric_limits<double>::infinity());
            }
            return fail("the value of " + keyText + " is not a number");
        case DescriptorItem::Type::Integer:
            if (v.is_number_integer()) {
                // The library keeps a non-negative integer as unsigned and a negative one as
                // signed, so each branch checks its own bound: 3000000000 is unsigned and over the
                // int32 maximum, while -5 is signed and within range.
                if (v.is_number_unsigned()) {
                    const uint64_t u = v.get<uint64_t>();
                    if (u <= uint64_t(std::numeric_limits<int32_t>::max()))
                        return DescriptorItem::Integer(*key, int32_t(u));
                } else {
                    const int64_t i = v.get<int64_t>();
                    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
                        return DescriptorItem::Integer(*key, int32_t(i));
                }
                return fail("the value of " + keyText + " is outside the 32-bit integer range");
            }
            return fail("the value of " + keyText + " is not an integer");
        case DescriptorItem::Type::Boolean:
            if (v.is_boolean()) return DescriptorItem::Boolean(*key, v.get<bool>());
            return fail("the value of " + keyText + " is not true or false");
    }
    return fail("unknown type");
}

// "20240131-142501" in local time.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    // The pattern gives fifteen characters, well inside buf.
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Renames the file to a free "<path>.corrupt-<stamp>[-n]" name, never
// over an existing file; returns the new name, or throws RegistryFileError
// with the reason. Called with the registry's lock held.
std::string MoveAside(const std::string& path) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    // Up to 100 names are tried: the plain stamp first, then the stamp with "-2" through "-100"
    // appended.
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
#if defined(_WIN32)
        // Renaming never replaces an existing file here.
        if (std::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        // EEXIST or EACCES is taken as a name in use and moves on to the next candidate; any other
        // error ends the search at the throw below.
        if (errno == EEXIST || errno == EACCES) continue;
#else
        // link fails with EEXIST rather than replacing a name in use. Once linked, removing the
        // old name completes the move; if that removal fails, the new link is removed again so the
        // file stays only under its old name.
        if (link(path.c_str(), candidate.c_str()) == 0) {
            if (unlink(path.c_str()) == 0) return candidate;
            const int error = errno;
            unlink(candidate.c_str());
            throw RegistryFileError(std::strerror(error));
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: the name is checked first, and
        // the lock keeps other runs of the tool from taking it meanwhile.
        if (errno == EPERM || errno == ENOTSUP) {
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec) || ec) continue;
            if (std::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        }
#endif
        // Any other error ends the search with its message.
        throw RegistryFileError(std::strerror(errno));
    }
    throw RegistryFileError("no free name beside it");
}

enum class ReadResult { Read, Missing, Failed };

std::string NotRegular(const std::string& path) {
    return "registry file " + QuotedPath(path) + " is not a regular file; it is left as it is";
}

// Reads the whole file. Throws RegistryFileError when the path names
// something other than a regular file (a device, a pipe, a folder), which
// is neither read nor ever replaced.
ReadResult ReadWhole(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
#if defined(_WIN32)
    struct _stat64 st;
    // A failing stat is let through so that fopen reports the missing file or the actual error.
    if (_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) throw RegistryFileError(NotRegular(path));
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (errno == ENOENT) return ReadResult::Missing;
        reason = std::strerror(errno);
        return ReadResult::Failed;
    }
    char buf[65536];
    size_t n = 0;
    // Reading stops just past the largest size accepted.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Reading stops once the text passes the limit, so the caller sees a size over
        // kMaxRegistryFileBytes and refuses the file without reading all of a huge one.
        if (long(text.size()) > kMaxRegistryFileBytes) break;
    }
    const bool failed = std::ferror(f) != 0;
    // errno is saved before fclose can change it.
    const int error = errno;
    std::fclose(f);
    if (failed) {
        reason = error != 0 ? std::strerror(error) : "read error";
        return ReadResult::Failed;
    }
    return ReadResult::Read;
#else
    // Opened without waiting (a pipe would block here) and checked before
    // a byte is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        reason = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat st;
    // fstat checks the object that was actually opened, not whatever the name points to later.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw RegistryFileError(NotRegular(path));
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // An interrupted read is retried; any other error becomes Failed with its reason.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
        // Reading stops just past the largest size accepted.
        if (long(text.size()) > kMaxRegistryFileBytes) break;
    }
    close(fd);
    return ReadResult::Read;
#endif
}

std::string EnvironmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

std::string FormatRegistry(const RegistryEntries& entries) {
    Json all = Json::object();
    for (const auto& [key, entry] : entries) {
        // Entries that are not persistent are left out of the file.
        if (!entry.persistent) continue;
        Json items = Json::array();
        for (const DescriptorItem& item : entry.descriptor.items) items.push_back(ItemJson(item));
        all[key] = items;
    }
    // Written by hand at the top level so that the fields keep this order.
    std::string text = "{\n  \"format\": \"" + std::string(kFormatName) + "\",\n  \"version\": " +
                       std::to_string(kFormatVersion) + ",\n  \"entries\": {";
    bool first = true;
    // nlohmann::json objects keep their keys sorted, so entries come out in name order and the
    // same entries always give the same text.
    for (auto it = all.begin(); it != all.end(); ++it) {
        // dump on a string Json quotes and escapes the entry name.
        text += std::string(first ? "" : ",") + "\n    " + Json(it.key()).dump() + ": [";
        bool firstItem = true;
        for (const Json& item : it.value()) {
            text += std::string(firstItem ? "" : ",") + "\n      " + item.dump();
            firstItem = false;
        }
        text += "\n    ]";
        first = false;
    }
    // With no entries the object closes on the same line, as "entries": {}.
    text += std::string(first ? "" : "\n  ") + "}\n}\n";
    return text;
}

RegistryEntries ParseRegistry(const std::string& text) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {
        // The library's message names the line and column where parsing
        // stopped, after a bracketed identifier.
        std::string what = e.what();
        // Only the text after the first "] " is kept; a message without it is used whole.
        const size_t bracket = what.find("] ");
        throw RegistryFileError("not JSON (" + (bracket == std::string::npos ? what : what.substr(bracket + 2)) + ")");
    }
    if (!j.is_object()) throw RegistryFileError("not a registry file (not a JSON object)");
    const auto format = j.find("format");
    if (format == j.end() || !format->is_string() || format->get<std::string>() != kFormatName)
        throw RegistryFileError("not a registry file (no \"format\": \"" + std::string(kFormatName) + "\")");
    const auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer())
        throw RegistryFileError("the format version is missing");
    // A newer version is checked before the lower bound and thrown as LaterVersion, which
    // LoadRegistryFile leaves in place instead of moving aside.
    if (version->get<int64_t>() > kFormatVersion)
        throw LaterVersion("format version " + std::to_string(version->get<int64_t>()) +
                           " is newer than this tool reads (" + std::to_string(kFormatVersion) + ")");
    if (version->get<int64_t>() < 1) throw RegistryFileError("format version " + version->dump() + " is not valid");
    const auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_object())
        throw RegistryFileError("\"entries\" is missing or not an object");

    RegistryEntries result;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const std::string where = "entry \"" + it.key() + "\"";
        if (!it.value().is_array()) throw RegistryFileError(where + ": not a list of items");
        RegistryEntry entry;
        // Every entry read from the file is persistent, since only persistent entries are written.
        entry.persistent = true;
        for (const Json& item : it.value()) {
            DescriptorItem parsed = ItemFromJson(item, where);
            // A key that appears twice within one entry makes the whole file invalid rather than
            // keeping either value.
            if (entry.descriptor.find(parsed.key) != nullptr)
                throw RegistryFileError(where + ": key " + KeyText(parsed.key) + " appears twice");
            entry.descriptor.items.push_back(parsed);
        }
        result[it.key()] = entry;
    }
    return result;
}

namespace {
// Set only by SetCorruptRegistryHook. LoadRegistryFile calls it once, after the first read finds
// the file unusable and before the lock is taken.
std::function<void()> gCorruptRegistryHook;
}  // namespace

void SetCorruptRegistryHook(std::function<void()> hook) { gCorruptRegistryHook = std::move(hook); }

RegistryLoad LoadRegistryFile(const std::string& chosenPath) {
    RegistryLoad load;
    std::string path;
    try {
        // The path from FollowLinks is the one that is read, locked and moved aside; messages name
        // chosenPath.
        path = FollowLinks(chosenPath);
    } catch (const ImageFileError& e) {
        throw RegistryFileError(std::string("registry file: ") + e.what());
    }
    std::string text, reason;
    // Runs of the tool at the same moment may all find the file corrupt:
    // the second pass is made under the lock, so that one of them moves it
    // aside and the others see what it left.
    std::unique_ptr<FileLock> lock;
    // Pass 0 reads without the lock; if the file is unusable, the lock is taken and pass 1 reads
    // again. A run that got there first may have moved the file away, which gives Missing and an
    // empty registry, or saved a good one, which parses normally. Only if pass 1 also finds the
    // file unusable does the loop end, and the file is then moved aside while the lock is still
    // held.
    for (int pass = 0; pass < 2; ++pass) {
        switch (ReadWhole(path, text, reason)) {
            case ReadResult::Missing: return load;
            case ReadResult::Failed:
                // canSave is cleared, matching the warning that this run's values are not saved
                // over the file that could not be read.
                load.canSave = false;
                load.warnings.push_back("cannot read registry file " + QuotedPath(chosenPath) + " (" + reason +
                                        "); remembered values are neither used nor saved this time");
                return load;
            case ReadResult::Read: break;
        }
        // The size check throws inside this try so that an oversized file counts as corrupt. The
        // LaterVersion handler must stay ahead of the RegistryFileError one, which would otherwise
        // catch it as corruption since it derives from it.
        try {
            if (long(text.size()) > kMaxRegistryFileBytes)
                throw RegistryFileError("larger than any registry file");
            load.entries = ParseRegistry(text);
            return load;
        } catch (const LaterVersion& e) {
            load.canSave = false;
            load.warnings.push_back("registry file " + QuotedPath(chosenPath) + ": " + e.what() +
                                    "; it is left as it is and this run's values are not saved");
            return load;
        } catch (const RegistryFileError& e) {
            // The reason from the last pass is the one given in the warning.
            reason = e.what();
        }
        if (pass == 0) {
            if (gCorruptRegistryHook) gCorruptRegistryHook();
            try {
                lock = std::make_unique<FileLock>(path);
            } catch (const RegistryFileError& e) {
                load.canSave = false;
                load.warnings.push_back("registry file " + QuotedPath(chosenPath) + " is corrupt (" + reason +
                                        ") and could not be moved aside (" + e.what() +
                                        "); remembered values are neither used nor saved this time");
                return load;
            }
        }
    }
    try {
        // The lock taken on pass 0 is released only when the function returns, after the move.
        load.movedTo = MoveAside(path);
        load.warnings.push_back("registry file " + QuotedPath(chosenPath) + " is corrupt (" + reason +
                                "); moved it to " + QuotedPath(load.movedTo) +
                                " and started from an empty registry");
    } catch (const RegistryFileError& e) {
        load.canSave = false;
        load.warnings.push_back("registry file " + QuotedPath(chosenPath) + " is corrupt (" + reason +
                                ") and could not be moved aside (" + e.what() +
                                "); remembered values are neither used nor saved this time");
    }
    return load;
}

// Reads without locking and never moves anything. Every problem is thrown with the path in the
// message, and a missing file gives nullopt.
std::optional<RegistryEntries> PeekRegistryFile(const std::string& path) {
    std::string text, reason;
    switch (ReadWhole(path, text, reason)) {
        case ReadResult::Missing: return std::nullopt;
        case ReadResult::Failed:
            throw RegistryFileError("cannot read registry file " + QuotedPath(path) + " (" + reason + ")");
        case ReadResult::Read: break;
    }
    try {
        if (long(text.size()) > kMaxRegistryFileBytes)
            throw RegistryFileError("larger than any registry file");
        return ParseRegistry(text);
    } catch (const RegistryFileError& e) {
        throw RegistryFileError("registry file " + QuotedPath(path) + ": " + e.what());
    }
}

void SaveRegistryFile(const std::string& path, const RegistryEntries& entries) {
    const std::string text = FormatRegistry(entries);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        // create_directories succeeds when the folder already exists, so only a real error is
        // reported.
        std::filesystem::create_directories(parent, ec);
        if (ec)
            throw RegistryFileError("cannot create the folder " + QuotedPath(parent.string()) +
                                    " for the registry file: " + ec.message());
    }
    try {
        TemporaryFile temporary = TemporaryFile::CreateBeside(path);
        // A run moving a corrupt file aside holds the lock: the new file is
        // never put where it is about to move the old one from.
        const FileLock lock(temporary.resolvedTarget());
        {
            std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
            out << text;
            out.flush();
            if (!out) throw ImageFileError::Problem(path, "cannot write the registry file");
        }
        // CommitTo runs while the lock is still held, so a loader about to move a corrupt file
        // aside waits until the new file is in place.
        temporary.CommitTo(path);
    } catch (const ImageFileError& e) {
        // Problems from the temporary file become RegistryFileError, so callers catch one type.
        throw RegistryFileError(e.what());
    }
}

bool SamePersistentEntries(const RegistryEntries& a, const RegistryEntries& b) {
    // next skips entries that are not persistent, so only persistent ones are compared, by name
    // and by descriptor. The walk relies on both containers giving names in the same order. For
    // example, a = {x persistent, y not} and b = {x persistent} compare equal.
    auto next = [](const RegistryEntries& m, RegistryEntries::const_iterator it) {
        while (it != m.end() && !it->second.persistent) ++it;
        return it;
    };
    auto i = next(a, a.begin());
    auto j = next(b, b.begin());
    while (i != a.end() && j != b.end()) {
        if (i->first != j->first || !(i->second.descriptor == j->second.descriptor)) return false;
        i = next(a, ++i);
        j = next(b, ++j);
    }
    // The two are equal only when both walks end together; a persistent entry left over on either
    // side makes them differ.
    return i == a.end() && j == b.end();
}

// The explicitly chosen path wins, then QUILLANTRIX_REGISTRY, then the platform's configuration
// folder. With XDG_CONFIG_HOME unset and HOME=/home/u, the file is
// /home/u/.config/quillantrix/registry.json.
std::string RegistryFilePath(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    const std::string fromEnvironment = EnvironmentValue("QUILLANTRIX_REGISTRY");
    if (!fromEnvironment.empty()) return fromEnvironment;
#if defined(_WIN32)
    std::string folder = EnvironmentValue("APPDATA");
    if (folder.empty()) {
        const std::string profile = EnvironmentValue("USERPROFILE");
        // When APPDATA is empty, USERPROFILE\AppData\Roaming is used instead.
        if (!profile.empty()) folder = profile + "\\AppData\\Roaming";
    }
    if (folder.empty())
        throw RegistryFileError("no configuration folder for the registry file (APPDATA is not set)");
    return folder + "\\Quillantrix\\registry.json";
#else
    std::string folder = EnvironmentValue("XDG_CONFIG_HOME");
    // Relative values are to be ignored.
    if (folder.empty() || folder[0] != '/') {
        std::string home = EnvironmentValue("HOME");
        if (home.empty()) {
            // Without HOME, the home directory from the current user's password entry is used.
            const passwd* pw = getpwuid(getuid());
            if (pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
        }
        if (home.empty())
            throw RegistryFileError("no configuration folder for the registry file (HOME is not set)");
        folder = home + "/.config";
    }
    return folder + "/quillantrix/registry.json";
#endif
}

}  // namespace qhost

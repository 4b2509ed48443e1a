// The registry file: the persistent entries of the descriptor registry,
// kept between runs of the tool in the user's configuration folder.
//
// Location: --registry FILE, else $QUILLANTRIX_REGISTRY, else
// $XDG_CONFIG_HOME/quillantrix/registry.json (or ~/.config/quillantrix/
// registry.json) on Linux and %APPDATA%\Quillantrix\registry.json on
// Windows.
//
// Format (JSON): each entry is its ordered list of items, each item a
// [key, type, value] triple; floats are numbers written so that they read
// back as the same 64-bit value (non-finite floats as "nan", "inf", "-inf").
//
//   {
//     "format": "quillantrix-registry",
//     "version": 1,
//     "entries": {
//       "b946c8cd-8356-4aad-ab0e-8230ea5a36e1": [
//         ["brgH", "float", 1.3], ["Zoom", "integer", 0], ["ignS", "boolean", false]
//       ]
//     }
//   }
//
// The file is replaced atomically (a temporary file beside it, renamed
// over it); a symbolic link keeps pointing at it. A file that cannot be
// understood is moved aside, never overwritten. A path that names anything
// but a regular file (a device, a pipe, a folder) is refused: never read,
// moved or replaced. Moving aside and replacing are done under a lock, so
// that runs at the same moment neither move a good file aside nor lose a
// corrupt one.
#pragma once

#include <map>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripting/registry_entry.h"

namespace qhost {

using RegistryEntries = std::map<std::string, RegistryEntry>;

class RegistryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's text for the persistent entries (the others are not kept).
std::string FormatRegistry(const RegistryEntries& entries);
// The entries of a registry file's text, all persistent. Throws
// RegistryFileError with the reason when the text is not a registry file
// of this version.
RegistryEntries ParseRegistry(const std::string& text);

struct RegistryLoad {
    RegistryEntries entries;
    // False when the file exists but could not be read or understood and
    // could not be moved aside: writing would destroy it.
    bool canSave = true;
    // One line each, ready for standard error.
    std::vector<std::string> warnings;
    // Where a corrupt file was moved, if it was.
    std::string movedTo;
};

// Reads the file. A missing file is an empty registry. A corrupt file is
// renamed to "<path>.corrupt-<date>-<time>" with a warning and the
// registry starts empty; a file of a later format version, or one that
// cannot be read, is left alone with a warning and canSave false. Throws
// RegistryFileError for a path that is not a regular file.
RegistryLoad LoadRegistryFile(const std::string& path);

// For tests of runs at the same moment: called each time a load has found
// the file corrupt on its first reading, before it takes the lock under
// which the file is read again and moved aside. Empty by default.
void SetCorruptRegistryHook(std::function<void()> hook);

// The file's entries as they are, changing nothing: none when there is no
// file. Throws RegistryFileError naming the file when it cannot be read or
// understood, or is not a regular file.
std::optional<RegistryEntries> PeekRegistryFile(const std::string& path);

// Writes the persistent entries to a temporary file beside the target,
// creating the folder when needed, and renames it over the target (over
// the file a link names). Throws RegistryFileError with a one-line message.
void SaveRegistryFile(const std::string& path, const RegistryEntries& entries);

// Whether two sets of entries hold the same persistent entries.
bool SamePersistentEntries(const RegistryEntries& a, const RegistryEntries& b);

// The registry file to use: `chosen` when given, else $QUILLANTRIX_REGISTRY
// when set, else the file in the user's configuration folder. Throws
// RegistryFileError when there is no such folder (no HOME or APPDATA).
std::string RegistryFilePath(const std::string& chosen = {});

}  // namespace qhost

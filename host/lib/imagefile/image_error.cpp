/*
 * Builds the one-line messages of ImageFileError from a path, together with a reason or an errno
 * value.
 */
#include "imagefile/image_error.h"

#include <cstring>

namespace qhost {

std::string QuotedPath(const std::string& path) {
    std::string quoted = "'";
    // Bytes below 0x20 and DEL become '?', so "a\nb" shows as 'a?b'. Bytes from 0x80 up, as in
    // UTF-8 names, pass unchanged.
    for (char c : path) quoted += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return quoted + "'";
}

ImageFileError ImageFileError::Problem(const std::string& path, const std::string& reason) {
    return ImageFileError(path, QuotedPath(path) + ": " + reason);
}

ImageFileError ImageFileError::Truncated(const std::string& path) {
    return ImageFileError(path, QuotedPath(path) + " is truncated");
}

ImageFileError ImageFileError::System(const std::string& action, const std::string& path,
                                      int errorNumber) {
    // An errno of 0 means the failing call gave no reason, so "unknown error" is shown instead of
    // strerror's text for 0.
    const char* reason = errorNumber != 0 ? std::strerror(errorNumber) : "unknown error";
    return ImageFileError(path, "cannot " + action + " " + QuotedPath(path) + ": " + reason);
}

}  // namespace qhost

// The one exception the image file functions throw. Its message is a single
// line naming the file and the reason, ready for standard error:
//   cannot open 'x.tif': No such file or directory
//   'x.png' is truncated
//   'x.pgm': unsupported maxval 7
#pragma once

#include <stdexcept>
#include <string>

namespace qhost {

class ImageFileError : public std::runtime_error {
public:
    ImageFileError(std::string path, const std::string& message)
        : std::runtime_error(message), path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // "'path': reason"
    static ImageFileError Problem(const std::string& path, const std::string& reason);
    // "'path' is truncated"
    static ImageFileError Truncated(const std::string& path);
    // "cannot <action> 'path': <system message for errorNumber>"
    static ImageFileError System(const std::string& action, const std::string& path, int errorNumber);

private:
    std::string path_;
};

// The path in single quotes, with control characters shown as '?' so that
// the message stays on one line.
std::string QuotedPath(const std::string& path);

}  // namespace qhost

// Shared helpers of the image file tests: a scratch folder removed after
// each test, generated images covering each depth's range, and raw file
// access for hand-made and damaged files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "file_bytes.h"

#include "image/image_buffer.h"

namespace imageio_test {

// A fresh folder under the system's temporary folder.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

class ImageFileTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

// An image whose samples cover the depth's range, the extremes included
// (8 bits 0..255, 16 bits 0..32768, float -0.5..1.5), differing per seed.
qhost::ImageBuffer PatternImage(int32_t width, int32_t height, int depth, qhost::ColorModel model,
                                int alphaChannels, uint32_t seed = 1);

using testsupport::ReadBytes;
using testsupport::WriteBytes;
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> Bytes(const std::string& text);

// The message of the ImageFileError that reading the file throws, or
// "(no error)".
std::string ReadErrorOf(const std::string& path);
// The message of the ImageFileError the action throws, or "(no error)".
std::string ErrorOf(const std::function<void()>& action);

#if !defined(_WIN32)
// A file size limit makes the writes of a file fail half-way, as a full
// disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};
#endif

// Field by field and pixel by pixel.
::testing::AssertionResult SameImage(const qhost::ImageBuffer& expected, const qhost::ImageBuffer& actual);

// Shape text for test names and messages, e.g. "16-bit RGB+1".
std::string ShapeName(int depth, qhost::ColorModel model, int alphaChannels);

// The sample photograph shipped with the sources.
std::string SamplePhotograph();

}  // namespace imageio_test

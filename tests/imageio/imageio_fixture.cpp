/*
 * Implements the helpers the image file tests share. ScratchFolder gives each test its own folder
 * under the system temporary directory and deletes it with its contents when the fixture ends.
 * PatternImage builds repeatable images from a seed. ErrorOf and ReadErrorOf turn an
 * ImageFileError into its message. FileSizeLimit lowers the process's file size limit for one
 * scope on POSIX systems. SameImage compares two images byte for byte for gtest assertions.
 */
#include "imageio_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>

#include "image/image_buffer.h"
#include "imagefile/image_error.h"
#include "imagefile/image_io.h"

namespace imageio_test {

namespace fs = std::filesystem;

// The name joins a steady-clock stamp with a process-wide counter, so two folders made in the same
// clock tick still differ.
ScratchFolder::ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("imageio_tests_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no set order, so sorting lets tests compare with fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadErrorOf(const std::string& path) {
    return ErrorOf([&path] { qhost::ReadImage(path); });
}

// Only ImageFileError is caught; any other exception reaches gtest and fails the test. An action
// that returns normally gives "(no error)".
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const qhost::ImageFileError& error) {
        return error.what();
    }
    return "(no error)";
}

#if !defined(_WIN32)
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // By default a write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process. With the signal
    // ignored, the write fails with an error the writer can report. Only the soft limit is
    // lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    // Restores the limit before the signal action, the reverse of the constructor. No write can
    // then exceed the lowered limit while SIGXFSZ has its default action again.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}
#endif

qhost::ImageBuffer PatternImage(int32_t width, int32_t height, int depth, qhost::ColorModel model,
                                int alphaChannels, uint32_t seed) {
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, depth, model, alphaChannels);
    // The seed is mixed into the state of a linear congruential generator modulo 2^32. next drops
    // the low 8 bits, which have the shortest periods in such generators.
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const size_t count = image.sampleCount();
    for (size_t i = 0; i < count; ++i) {
        // The first samples walk through the extremes, the rest is noise.
        const uint32_t r = next();
        if (depth == 8) {
            image.pixels[i] = uint8_t(i < 2 ? (i == 0 ? 0 : 255) : r % 256);
        } else if (depth == 16) {
            const uint16_t v = uint16_t(i < 2 ? (i == 0 ? 0 : 32768) : r % 32769);
            // memcpy stores the value in host byte order without assuming that the byte vector is
            // aligned for uint16_t.
            std::memcpy(image.pixels.data() + 2 * i, &v, 2);
        } else {
            // r % 2000001 lies in 0..2000000, so the value lies in -0.5..1.5; for example, r =
            // 2000000 gives 1.5.
            const float v = i < 2 ? (i == 0 ? 0.0f : 1.0f) : float(r % 2000001) / 1000000.0f - 0.5f;
            std::memcpy(image.pixels.data() + 4 * i, &v, 4);
        }
    }
    return image;
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text)); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

::testing::AssertionResult SameImage(const qhost::ImageBuffer& expected, const qhost::ImageBuffer& actual) {
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    if (expected.depth != actual.depth || expected.model != actual.model ||
        expected.colorChannels != actual.colorChannels || expected.alphaChannels != actual.alphaChannels)
        return ::testing::AssertionFailure()
               << "shape " << ShapeName(actual.depth, actual.model, actual.alphaChannels) << ", expected "
               << ShapeName(expected.depth, expected.model, expected.alphaChannels);
    if (expected.pixels.size() != actual.pixels.size())
        return ::testing::AssertionFailure() << "pixel storage size differs";
    // Comparing against actual's begin is only valid because the check above has already made both
    // sizes equal.
    const auto mismatch = std::mismatch(expected.pixels.begin(), expected.pixels.end(), actual.pixels.begin());
    if (mismatch.first != expected.pixels.end())
        return ::testing::AssertionFailure()
               << "pixel bytes differ first at byte " << (mismatch.first - expected.pixels.begin());
    return ::testing::AssertionSuccess();
}

// For example, depth 16, an RGB model and one alpha channel give "16bit_" followed by the model's
// name and "_alpha1". With no alpha, nothing is appended.
std::string ShapeName(int depth, qhost::ColorModel model, int alphaChannels) {
    std::string name = std::to_string(depth) + "bit_" + qhost::ColorModelName(model);
    if (alphaChannels) name += "_alpha" + std::to_string(alphaChannels);
    return name;
}

std::string SamplePhotograph() {
    return std::string(QUILLANTRIX_SOURCE_DIR) + "/resources/samples/chelsea.png";
}

}  // namespace imageio_test

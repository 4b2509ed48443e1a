/*
 * Sets up the engine for row tests and supplies their shared helpers. The constructor builds the
 * colour-space tables and the internal filter parameters once, and derive() then hands an image
 * mode and a parameter set to the host before deriving. ParameterSets() is a fixed list that
 * parameterised suites index by position, and ParameterSetTestName turns each entry into a gtest
 * name. VectorLevels lists the levels the processor supports. FirstDifference, the Pixel
 * formatters and SamePixels compare rows byte for byte and describe the first differing pixel, and
 * Random gives a reproducible stream of test data.
 */
#include "row_engine.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/color_luts.h"
#include "engine/internal_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"

namespace speedtest {

RowEngine::RowEngine() {
    // Tables and filter parameters must exist before any derive(). A table failure is reported
    // with ADD_FAILURE, which is non-fatal, so construction still finishes and the test goes on to
    // fail.
    if (createColorspaceLUTs() != noErr) ADD_FAILURE() << "no colour-space tables";
    calcInternalFilterParams();
}

void RowEngine::derive(const ParameterValues& values, int16_t imageMode) {
    // The mode is set first so that the derivation which follows uses it.
    host_.setImageMode(imageMode);
    host_.derive(values);
}

const std::vector<ParameterSet>& ParameterSets() {
    // Built once here so the last two sets can carry values that are not numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A function-local static is built on the first call and shared by every caller. A test's
    // index is its position in this list, so reordering entries renames and renumbers instantiated
    // tests.
    static const std::vector<ParameterSet> sets = {
        {"neutral", DefaultGUI},
        {"fast path", {{1.3, 12.0, 0.6, 1.0, 0.7, 0.2126, 0.7152, 0.0722}}},
        {"full, compensation 0", {{1.2, 8.0, 0.75, 1.6, 0.0, 0.2126, 0.7152, 0.0722}}},
        {"full, compensation 0.5, desaturate", {{0.8, 20.0, 0.5, 0.4, 0.5, 0.3, 0.59, 0.11}}},
        {"full, compensation 1", {{1.0, 5.0, 0.9, 2.5, 1.0, 0.2126, 0.7152, 0.0722}}},
        {"extreme high", {{2.0, 1000.0, 100.0, 1000.0, 100.0, 100.0, 0.01, 0.01}}},
        {"extreme low", {{-20.0, -1000.0, 0.0, -1000.0, 0.0, 0.01, 100.0, 0.01}}},
        {"extreme mixed", {{1.7, 300.0, 50.0, -3.0, 2.0, 0.0, 0.0, 0.0}}},
        {"not numbers", {{nan, nan, nan, nan, nan, nan, nan, nan}}},
        {"some not numbers", {{nan, 15.0, nan, 1.8, nan, 0.5, nan, 0.2}}},
    };
    return sets;
}

// Example: "full, compensation 0.5, desaturate" becomes "full__compensation_0_5__desaturate",
// because each comma, space and dot turns into '_'.
std::string ParameterSetTestName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name = ParameterSets()[info.param].name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Scalar is never listed, and only supported levels are added, in the order baseline, avx2,
// avx512.
std::vector<SimdLevel> VectorLevels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512})
        if (simdLevelSupported(l)) levels.push_back(l);
    return levels;
}

int64_t FirstDifference(const void* expected, const void* actual, size_t pixels, size_t bytesPerPixel) {
    // bytesPerPixel turns a byte index into a pixel index. Example: with 3 bytes per pixel, a
    // first mismatch at byte 7 gives pixel 2.
    const size_t bytes = pixels * bytesPerPixel;
    // memcmp settles the usual equal case in one pass, and the byte loop runs only when something
    // differs.
    if (std::memcmp(expected, actual, bytes) == 0) return -1;
    const unsigned char* e = static_cast<const unsigned char*>(expected);
    const unsigned char* a = static_cast<const unsigned char*>(actual);
    for (size_t i = 0; i < bytes; ++i)
        if (e[i] != a[i]) return int64_t(i / bytesPerPixel);
    return -1;
}

namespace {
template <class T>
std::string FormatPixel(const void* data, int64_t index, int channels) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two distinct floats apart in the message.
    out.precision(9);
    out << "(";
    for (int c = 0; c < channels; ++c) {
        T v;
        // Copying with memcpy instead of casting the pointer reads samples at any alignment, which
        // the offset rows need.
        std::memcpy(&v, static_cast<const unsigned char*>(data) + (size_t(index) * channels + c) * sizeof(T),
                    sizeof v);
        if (c) out << ", ";
        // For 4-byte samples the raw bits are printed in hex as well, so NaN payloads and
        // denormals that print alike can still be told apart.
        if (sizeof(T) == 4) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            // Unary + promotes uint8_t to int, so 8-bit samples print as numbers, not characters.
            out << +v << " [0x" << std::hex << bits << std::dec << "]";
        } else {
            out << +v;
        }
    }
    out << ")";
    return out.str();
}
}  // namespace

std::string Pixel8(const void* d, int64_t i, int c) { return FormatPixel<uint8_t>(d, i, c); }
std::string Pixel16(const void* d, int64_t i, int c) { return FormatPixel<uint16_t>(d, i, c); }
std::string Pixel32(const void* d, int64_t i, int c) { return FormatPixel<float>(d, i, c); }

::testing::AssertionResult SamePixels(const void* input, const void* expected, const void* actual,
                                      size_t pixels, int channels, size_t sampleBytes,
                                      PixelText text) {
    const int64_t at = FirstDifference(expected, actual, pixels, size_t(channels) * sampleBytes);
    if (at < 0) return ::testing::AssertionSuccess();
    int64_t count = 0;
    // Counting starts at the first difference, since every earlier pixel already matched.
    const size_t stride = size_t(channels) * sampleBytes;
    for (size_t p = size_t(at); p < pixels; ++p)
        if (std::memcmp(static_cast<const unsigned char*>(expected) + p * stride,
                        static_cast<const unsigned char*>(actual) + p * stride, stride) != 0)
            ++count;
    // The message shows the input pixel alongside the scalar and actual results, so a failure can
    // be reproduced from that one pixel.
    return ::testing::AssertionFailure()
           << count << " of " << pixels << " pixels differ; first at " << at << ": input "
           << text(input, at, channels) << ", scalar " << text(expected, at, channels) << ", got "
           << text(actual, at, channels);
}

uint32_t Random::next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

}  // namespace speedtest

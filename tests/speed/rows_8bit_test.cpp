// Every one of the 2^24 8-bit RGB triples, for every parameter set, through
// each vector level this processor has, interleaved and planar, compared
// byte for byte with the per-pixel functions.
#include <gtest/gtest.h>

#include <vector>

#include "row_engine.h"

namespace speedtest {
namespace {

// The test parameter is an index into ParameterSets().
class EveryTriple : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryTriple, VectorRowsMatchScalar) {
    const ParameterSet& set = ParameterSets()[GetParam()];
    RowEngine engine;
    engine.derive(set.values);
    const std::vector<SimdLevel> levels = VectorLevels();
    ASSERT_FALSE(levels.empty());

    // One red value per row of 65536 pixels: every green and blue.
    constexpr size_t kPixels = 65536;
    // input, expected and actual hold interleaved RGB, while planes holds the same pixels as three
    // consecutive planes of kPixels bytes each.
    std::vector<unsigned char> input(kPixels * 3), expected(kPixels * 3), actual(kPixels * 3);
    std::vector<unsigned char> planes(kPixels * 3), outPlanes(kPixels * 3);
    const unsigned char* src[3] = {planes.data(), planes.data() + kPixels, planes.data() + 2 * kPixels};
    unsigned char* dst[3] = {outPlanes.data(), outPlanes.data() + kPixels, outPlanes.data() + 2 * kPixels};
    // Each pass fixes red and takes green from the high byte of i and blue from the low byte.
    // Example: i = 0x1234 gives green 18 and blue 52. The 256 passes cover all 2^24 triples.
    for (int red = 0; red < 256; ++red) {
        for (size_t i = 0; i < kPixels; ++i) {
            input[3 * i] = planes[i] = (unsigned char)red;
            input[3 * i + 1] = planes[kPixels + i] = (unsigned char)(i >> 8);
            input[3 * i + 2] = planes[2 * kPixels + i] = (unsigned char)(i & 255);
        }
        // The scalar result is computed once per red value and checked against both layouts at
        // every level.
        enhanceRowsScalar.rgb8(input.data(), expected.data(), kPixels);
        for (SimdLevel level : levels) {
            const EnhanceRowFunctions& f = *enhanceRowFunctionsFor(level);
            f.rgb8(input.data(), actual.data(), kPixels);
            ASSERT_TRUE(SamePixels(input.data(), expected.data(), actual.data(), kPixels, 3, 1, Pixel8))
                << set.name << ", " << simdLevelName(level) << ", interleaved, red " << red;
            f.planar8(src, dst, kPixels);
            // Planar output is interleaved back into actual, so the same comparison and pixel text
            // serve both layouts.
            for (size_t i = 0; i < kPixels; ++i)
                for (int c = 0; c < 3; ++c) actual[3 * i + c] = outPlanes[c * kPixels + i];
            ASSERT_TRUE(SamePixels(input.data(), expected.data(), actual.data(), kPixels, 3, 1, Pixel8))
                << set.name << ", " << simdLevelName(level) << ", planar, red " << red;
        }
    }
}

// One instance per parameter set, each named by ParameterSetTestName.
INSTANTIATE_TEST_SUITE_P(ParameterSets, EveryTriple, ::testing::Range<size_t>(0, ParameterSets().size()),
                         ParameterSetTestName);

}  // namespace
}  // namespace speedtest

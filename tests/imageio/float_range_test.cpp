// Counting the float pixels the engine will clip: a pixel counts once when
// any of its colour samples lies outside 0 to 1 (NaN included); alpha is
// not the engine's and does not count.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image/float_range.h"

namespace {

TEST(FloatRange, PixelsWithAColourSampleOutsideZeroToOneAreCounted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> samples;
        int channels, colours;
        uint64_t outside;
    } cases[] = {
        {{0.0f, 1.0f, 0.5f, -0.0f, 0.25f, 1.0f}, 3, 3, 0},
        {{0.0f, 1.0000001f, 0.5f, -1e-7f, 2.0f, 0.5f}, 3, 3, 2},
        {{0.5f, nan, 0.5f, 0.5f, 0.5f, 0.5f}, 3, 3, 1},
        {{0.5f, 0.5f, 0.5f, 7.0f, 0.5f, 0.5f, 0.5f, -3.0f}, 4, 3, 0},  // alpha only
        {{0.5f, 0.5f, -0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f}, 4, 3, 1},
        {{0.2f, 1.5f, -0.2f, 0.9f}, 1, 1, 2},
    };
    for (const Case& c : cases) {
        const size_t pixels = c.samples.size() / size_t(c.channels);
        EXPECT_EQ(qhost::PixelsOutsideUnitRange(c.samples.data(), pixels, c.channels, c.colours), c.outside)
            << c.channels << " channels, first sample " << c.samples[0];
    }
}

}  // namespace

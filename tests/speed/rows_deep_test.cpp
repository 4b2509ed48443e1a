// 16-bit and 32-bit rows, three channels and one, through each vector level
// for every parameter set, compared bit for bit with the per-pixel
// functions: every grey, the ends of the ranges, values that are not
// numbers, infinities, denormals, and a large random sample.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "row_engine.h"

namespace speedtest {
namespace {

constexpr size_t kRandomPixels = 1 << 20;

// The same row through the scalar functions and through every vector
// level; `channels` is 3 for an interleaved row and 1 for a single plane.
template <class Sample>
void ExpectSameAsScalar(const std::vector<Sample>& input, int channels, const char* what,
                        const char* setName) {
    typedef void (*RowFn)(const void*, void*, size_t);
    auto pick = [&](const EnhanceRowFunctions& f) -> RowFn {
        if (sizeof(Sample) == 2) return channels == 3 ? f.rgb16 : f.gray16;
        return channels == 3 ? f.rgb32 : f.gray32;
    };
    const size_t pixels = input.size() / size_t(channels);
    std::vector<Sample> expected(input.size()), actual(input.size());
    pick(enhanceRowsScalar)(input.data(), expected.data(), pixels);
    for (SimdLevel level : VectorLevels()) {
        pick(*enhanceRowFunctionsFor(level))(input.data(), actual.data(), pixels);
        EXPECT_TRUE(SamePixels(input.data(), expected.data(), actual.data(), pixels, channels, sizeof(Sample),
                               sizeof(Sample) == 2 ? Pixel16 : Pixel32))
            << setName << ", " << simdLevelName(level) << ", " << what;
    }
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Samples at and around the ends of the 16-bit range the host uses
// (0 to 32768) and of the type.
const std::vector<uint16_t> kEnds16 = {0, 1, 2, 63, 64, 127, 128, 129, 255, 256,
                                       16384, 32767, 32768, 32769, 40000, 65534, 65535};

// Float samples that exercise every clamp and lookup: both zeros,
// denormals, the smallest normal, values around the table steps and the
// ends of 0..1, large values, infinities and NaNs of several kinds.
std::vector<float> SpecialFloats() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f, -0.0f, FromBits(0x00000001), FromBits(0x00000100), FromBits(0x007fffff),
            FromBits(0x80000001), FromBits(0x807fffff), std::numeric_limits<float>::min(),
            -std::numeric_limits<float>::min(), 1e-30f, 1e-7f, 0.0001f, 0.0002f, 0.0003f,
            0.0031308f, 1.0f / 4096.0f, 0.00025f, 0.01f, 0.2f, 0.5f, FromBits(0x3f7fffff), 1.0f,
            FromBits(0x3f800001), 1.5f, 2.0f, 255.0f, 1e30f, std::numeric_limits<float>::max(),
            -1.0f, -1e30f, inf, -inf, FromBits(0x7fc00000), FromBits(0xffc00000),
            FromBits(0x7f800001), FromBits(0x7fbfffff), FromBits(0xff812345)};
}

class DeepRows : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        engine_.derive(ParameterSets()[GetParam()].values);
        name_ = ParameterSets()[GetParam()].name;
    }
    RowEngine engine_;
    const char* name_ = "";
};

TEST_P(DeepRows, SixteenBit) {
    std::vector<uint16_t> greys, ends, random;
    for (uint32_t v = 0; v < 65536; ++v) greys.insert(greys.end(), {uint16_t(v), uint16_t(v), uint16_t(v)});
    for (uint16_t r : kEnds16)
        for (uint16_t g : kEnds16)
            for (uint16_t b : kEnds16) ends.insert(ends.end(), {r, g, b});
    Random rng(16);
    // Mostly the host's range, a quarter anywhere in the type's.
    for (size_t i = 0; i < kRandomPixels * 3; ++i)
        random.push_back(uint16_t(i % 12 < 9 ? rng.below(32769) : rng.below(65536)));
    ExpectSameAsScalar(greys, 3, "every grey", name_);
    ExpectSameAsScalar(ends, 3, "range ends", name_);
    ExpectSameAsScalar(random, 3, "random", name_);

    std::vector<uint16_t> plane;
    for (uint32_t v = 0; v < 65536; ++v) plane.push_back(uint16_t(v));
    ExpectSameAsScalar(plane, 1, "single plane, every value", name_);
}

TEST_P(DeepRows, ThirtyTwoBit) {
    const std::vector<float> specials = SpecialFloats();
    std::vector<float> greys, combos, random, plane;
    // Every step of 2^-20 from 0 to 1 (256 per interval of the encoding
    // table), then the special values, as greys and as single samples.
    for (uint32_t k = 0; k <= (1u << 20); ++k) {
        const float v = float(k) / float(1u << 20);
        greys.insert(greys.end(), {v, v, v});
        plane.push_back(v);
    }
    for (float v : specials) {
        greys.insert(greys.end(), {v, v, v});
        plane.push_back(v);
    }
    for (float r : specials)
        for (float g : specials)
            for (float b : specials) combos.insert(combos.end(), {r, g, b});
    Random rng(32);
    for (size_t i = 0; i < kRandomPixels * 3; ++i) {
        switch (i % 4) {
            case 0:
            case 1: random.push_back(float(rng.next() >> 8) / float(1u << 24)); break;    // [0, 1)
            case 2: random.push_back(float(rng.below(1200001)) / 1e6f - 0.1f); break;     // -0.1 .. 1.1
            default: random.push_back(FromBits(rng.next())); break;                       // any bits
        }
    }
    for (size_t i = 0; i < kRandomPixels; ++i) plane.push_back(random[i * 3 + (i % 3)]);
    ExpectSameAsScalar(greys, 3, "greys", name_);
    ExpectSameAsScalar(combos, 3, "special values", name_);
    ExpectSameAsScalar(random, 3, "random", name_);
    ExpectSameAsScalar(plane, 1, "single plane", name_);
}

INSTANTIATE_TEST_SUITE_P(ParameterSets, DeepRows, ::testing::Range<size_t>(0, ParameterSets().size()),
                         ParameterSetTestName);

}  // namespace
}  // namespace speedtest

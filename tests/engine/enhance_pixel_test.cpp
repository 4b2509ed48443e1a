// Adjusting pixels at 8, 16 and 32 bits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "engine_host.h"
#include "plugin/host_result_codes.h"

using enginetest::EngineHost;
using enginetest::defaultsWith;

namespace {

using Rgb8 = std::array<int, 3>;

// Converts the int triple to bytes, runs the 8-bit path in place and returns ints, so results
// compare and print as numbers.
Rgb8 adjust8(Rgb8 in) {
    unsigned char r = uint8_t(in[0]), g = uint8_t(in[1]), b = uint8_t(in[2]);
    enhancePixelUint8(r, g, b);
    return {r, g, b};
}

// Feeds a grey, requires a grey back and returns the common channel value.
float adjustFloatGrey(float v) {
    float r = v, g = v, b = v;
    enhancePixelFloat(r, g, b);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    return r;
}

// A host with both tables, set to the given parameters.
struct PreparedHost {
    // The host member is built with the mode first. The body then makes the tables and derives the
    // parameters, so every pixel call finds both ready.
    explicit PreparedHost(const ParameterValues& v, int16_t mode = plugInModeRGBColor)
        : host(mode) {
        EXPECT_EQ(createColorspaceLUTs(), noErr);
        host.derive(v);
    }
    EngineHost host;
};

// Starts from the defaults and overwrites only the listed indices. at() rejects an index outside
// the parameter array.
ParameterValues with(std::initializer_list<std::pair<int, double>> changes) {
    ParameterValues v = DefaultGUI;
    for (const auto& c : changes) v.at(c.first) = c.second;
    return v;
}

TEST(ScaleConstants, ExactValues) {
    // 255/32768 maps host 16-bit values onto the 0 to 255 scale.
    EXPECT_EQ(uint16Scale, 255.0f / 32768.0f);
    // The float nearest 32768/255, the inverse scale.
    EXPECT_EQ(double(floatToUint16Scale), 128.50196838378906);
    // The float nearest 1/255.
    EXPECT_EQ(double(convert255to1range), 0.003921568859368563);
}

TEST(ToUint, ClampRoundAndNotANumber) {
    struct Case { float v; int u8; int u16; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case gives an input on the 0 to 255 scale, the expected byte and the expected host
    // 16-bit value. toUint16 multiplies by about 128.502 and rounds: 0.49 gives 62.97, so 63; 1.0
    // gives 128.50, so 129; 254.5 gives 32703.75, so 32704. toUint8 rounds halves up, so 0.5 gives
    // 1. NaN and anything at or below 0 give 0, and 255 upward gives the maximum.
    const Case cases[] = {
        {0.0f, 0, 0},        {-0.0f, 0, 0},      {-1.0f, 0, 0},       {-inf, 0, 0},
        {nan, 0, 0},         {0.49f, 0, 63},     {0.5f, 1, 64},       {254.49f, 254, 32702},
        {254.5f, 255, 32704}, {255.0f, 255, 32768}, {300.0f, 255, 32768}, {inf, 255, 32768},
        {1.0f, 1, 129},      {127.5f, 128, 16384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(toUint8(c.v)), c.u8) << c.v;
        EXPECT_EQ(int(toUint16(c.v)), c.u16) << c.v;
    }
}

TEST(EnhancePixel8, WorkedExamples) {
    struct Case { const char* what; ParameterValues params; Rgb8 in, out; };
    // Contrast 10 keeps 128 fixed and pushes darker greys down and lighter ones up. Brightness 0
    // darkens and 1.5 lightens. Saturation 0 turns the colour grey at a level set by the
    // compensation.
    const Case cases[] = {
        {"defaults", DefaultGUI, {10, 200, 30}, {10, 200, 30}},
        {"defaults, black", DefaultGUI, {0, 0, 0}, {0, 0, 0}},
        {"saturation 2", with({{kSaturation, 2.0}}), {200, 100, 50}, {227, 77, 0}},
        {"saturation 2, compensation 0", with({{kSaturation, 2.0}, {kLuminanceComp, 0.0}}),
         {200, 100, 50}, {255, 87, 0}},
        {"saturation 0", with({{kSaturation, 0.0}}), {200, 100, 50}, {128, 128, 128}},
        {"saturation 0, compensation 0", with({{kSaturation, 0.0}, {kLuminanceComp, 0.0}}),
         {200, 100, 50}, {118, 118, 118}},
        {"contrast 10", with({{kContrast, 10.0}}), {32, 32, 32}, {14, 14, 14}},
        {"contrast 10", with({{kContrast, 10.0}}), {64, 64, 64}, {40, 40, 40}},
        {"contrast 10", with({{kContrast, 10.0}}), {128, 128, 128}, {128, 128, 128}},
        {"contrast 10", with({{kContrast, 10.0}}), {192, 192, 192}, {216, 216, 216}},
        {"contrast 10", with({{kContrast, 10.0}}), {224, 224, 224}, {241, 241, 241}},
        {"contrast 10", with({{kContrast, 10.0}}), {255, 255, 255}, {255, 255, 255}},
        {"brightness 1.5", with({{kBrightness, 1.5}}), {64, 64, 64}, {156, 156, 156}},
        {"brightness 1.5", with({{kBrightness, 1.5}}), {128, 128, 128}, {200, 200, 200}},
        {"brightness 0", with({{kBrightness, 0.0}}), {128, 128, 128}, {0, 0, 0}},
        {"brightness 0", with({{kBrightness, 0.0}}), {192, 192, 192}, {15, 15, 15}},
        {"brightness 2", with({{kBrightness, 2.0}}), {200, 100, 50}, {255, 142, 71}},
    };
    for (const Case& c : cases) {
        // A fresh host per case, so no derived state carries from one case to the next.
        PreparedHost prepared(c.params);
        EXPECT_EQ(adjust8(c.in), c.out) << c.what;
    }
}

TEST(EnhancePixel8, BrightnessTwoTurnsEveryNonBlackGreyWhite) {
    PreparedHost prepared(with({{kBrightness, 2.0}}));
    // Holds for all 255 non-black greys, not only sampled levels.
    for (int v = 1; v < 256; ++v) EXPECT_EQ(adjust8({v, v, v}), (Rgb8{255, 255, 255})) << v;
}

TEST(EnhancePixel8, GreyscaleImageKeepsItsGreyUnderSaturation) {
    // Greyscale mode derives no saturation change, so even a factor of 3 leaves the grey as it is.
    PreparedHost prepared(with({{kSaturation, 3.0}}), plugInModeGrayScale);
    EXPECT_EQ(adjust8({100, 100, 100}), (Rgb8{100, 100, 100}));
}

// At the defaults every one of the 2^24 8-bit colours comes back unchanged.
TEST(EnhancePixel8, DefaultsLeaveEveryColourUnchanged) {
    PreparedHost prepared(DefaultGUI);
    long changed = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                unsigned char cr = uint8_t(r), cg = uint8_t(g), cb = uint8_t(b);
                enhancePixelUint8(cr, cg, cb);
                if (cr != r || cg != g || cb != b) {
                    // Counts every change but reports only the first five, so a broken default
                    // does not flood the log.
                    if (changed++ < 5)
                        ADD_FAILURE() << "(" << r << "," << g << "," << b << ") became (" << int(cr)
                                      << "," << int(cg) << "," << int(cb) << ")";
                }
            }
    EXPECT_EQ(changed, 0);
}

// At the defaults every 16-bit value comes back unchanged, the darkest
// ones included.
TEST(EnhancePixel16, DefaultsLeaveEveryValueUnchanged) {
    PreparedHost prepared(DefaultGUI);
    // Every level from 0 to 32768 as a grey first, then a million random triples from a fixed
    // seed.
    for (int v = 0; v <= 32768; ++v) {
        unsigned short r = uint16_t(v), g = r, b = r;
        enhancePixelUint16(r, g, b);
        ASSERT_EQ(r, v);
        ASSERT_EQ(g, v);
        ASSERT_EQ(b, v);
    }
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(0, 32768);
    for (int i = 0; i < 1000000; ++i) {
        const uint16_t in[3] = {uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng))};
        unsigned short r = in[0], g = in[1], b = in[2];
        enhancePixelUint16(r, g, b);
        ASSERT_TRUE(r == in[0] && g == in[1] && b == in[2])
            << in[0] << "," << in[1] << "," << in[2] << " became " << r << "," << g << "," << b;
    }
}

TEST(EnhancePixel16, SaturationExampleMatchesEightBit) {
    PreparedHost prepared(with({{kSaturation, 2.0}}));
    // (200, 100, 50) in host 16-bit values, rounded.
    unsigned short r = 25700, g = 12850, b = 6425;
    // 200, 100 and 50 times 32768/255 ≈ 128.5 give 25700, 12850 and 6425.
    enhancePixelUint16(r, g, b);
    // Back on the 0 to 255 scale, the result is within 0.6 of the 8-bit results 227 and 77.
    EXPECT_NEAR(r / 32768.0 * 255.0, 227.0, 0.6);
    EXPECT_NEAR(g / 32768.0 * 255.0, 77.0, 0.6);
    EXPECT_EQ(b, 0);
}

TEST(EnhancePixelFloat, WorkedExamples) {
    PreparedHost prepared(DefaultGUI);
    // 0.5 comes back just above itself after passing through the tables. Inputs above 1, including
    // infinity, give 1; negative inputs, minus infinity and NaN give 0.
    EXPECT_EQ(adjustFloatGrey(0.5f), 0.50000012f);
    EXPECT_EQ(adjustFloatGrey(2.0f), 1.0f);
    EXPECT_EQ(adjustFloatGrey(-1.0f), 0.0f);
    EXPECT_EQ(adjustFloatGrey(0.0f), 0.0f);
    EXPECT_EQ(adjustFloatGrey(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(adjustFloatGrey(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(adjustFloatGrey(-std::numeric_limits<float>::infinity()), 0.0f);
}

// Within the interpolation tolerance everywhere, the darkest values
// included: about 0.004 % from 0.01 up, about 0.04 % below.
TEST(EnhancePixelFloat, DefaultsReturnValuesCloseToTheInput) {
    PreparedHost prepared(DefaultGUI);
    // The sweep multiplies by 1.0007 each step, about 23000 values from 1e-7 to 1. The relative
    // tolerance is 4.5e-5 from 0.01 up and ten times looser below.
    EXPECT_NEAR(adjustFloatGrey(0.0002f), 0.0002f, 0.0002f * 4.5e-4f);
    for (float v = 1e-7f; v <= 1.0f; v *= 1.0007f) {
        const float tolerance = (v >= 0.01f) ? 4.5e-5f : 4.5e-4f;
        const float out = adjustFloatGrey(v);
        ASSERT_NEAR(out, v, v * tolerance) << "v=" << v;
    }
}

TEST(EnhancePixel, BlackStaysBlackWhateverTheParameters) {
    const ParameterValues sets[] = {
        DefaultGUI,
        with({{kBrightness, 2.0}, {kContrast, 1000.0}}),
        with({{kBrightness, -20.0}, {kSaturation, -1000.0}, {kLuminanceComp, 100.0}}),
        with({{kSaturation, 1000.0}, {kLuminanceComp, 0.0}, {kBrightAdjust, 100.0}}),
        with({{kBrightAdjust, 0.0}, {kRLumaCoef, 100.0}, {kGLumaCoef, 0.01}}),
    };
    for (const ParameterValues& v : sets) {
        PreparedHost prepared(v);
        EXPECT_EQ(adjust8({0, 0, 0}), (Rgb8{0, 0, 0}));
        unsigned short r = 0, g = 0, b = 0;
        enhancePixelUint16(r, g, b);
        EXPECT_TRUE(r == 0 && g == 0 && b == 0);
        // Negative zero and -3 must also come out as zero.
        float fr = 0.0f, fg = -0.0f, fb = -3.0f;
        enhancePixelFloat(fr, fg, fb);
        EXPECT_TRUE(fr == 0.0f && fg == 0.0f && fb == 0.0f);
        float cr = 0.0f, cg = 0.0f, cb = 0.0f;
        // The core call, given black on its 0 to 255 scale.
        enhancePixel(cr, cg, cb);
        EXPECT_TRUE(cr == 0.0f && cg == 0.0f && cb == 0.0f);
    }
}

// With a saturation change the core's results lie within 0 to 255; the
// saturation limit keeps the upper clip from deciding for strong factors.
TEST(EnhancePixel, SaturationStageStaysInRange) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> channel(0.0f, 255.0f);
    for (double saturation : {-1000.0, -3.0, -1.0, 0.0, 0.5, 1.4, 2.0, 50.0, 1000.0}) {
        // Brightness 1.2 is set in every case, so the brightness stage runs alongside each
        // saturation factor, from strongly negative to 1000.
        PreparedHost prepared(with({{kSaturation, saturation}, {kBrightness, 1.2}}));
        for (int i = 0; i < 20000; ++i) {
            float r = channel(rng), g = channel(rng), b = channel(rng);
            enhancePixel(r, g, b);
            for (float c : {r, g, b}) {
                ASSERT_GE(c, 0.0f) << saturation;
                ASSERT_LE(c, 255.0f) << saturation;
            }
        }
    }
}

}  // namespace

// The tone-ratio table built by the derivation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/color_luts.h"
#include "engine/internal_params.h"
#include "engine_host.h"

using enginetest::EngineHost;
using enginetest::defaultsWith;

namespace {

const float kOneOver255 = float(1.0 / 255.0);

TEST(ToneRatioTable, NeutralSettingsGiveOneOver255Everywhere) {
    EngineHost host;
    host.derive(DefaultGUI);
    // Entry 0 included: the darkest tones keep the neutral ratio.
    for (int i = 0; i < kToneTableEntries; ++i)
        EXPECT_EQ(sigmoidAndScaleLUT[i], kOneOver255) << "entry " << i;
}

TEST(ToneRatioTable, ExponentZeroGivesOneOverTone) {
    EngineHost host;
    host.derive(defaultsWith(kBrightness, 2.0));
    EXPECT_EQ(brightChange, 0.0);
    for (int i = 1; i <= 255; ++i) {
        const float expected = (i == 255) ? kOneOver255 : float(1.0 / i);
        EXPECT_EQ(sigmoidAndScaleLUT[i], expected) << "entry " << i;
    }
    EXPECT_EQ(sigmoidAndScaleLUT[256], kOneOver255);
    EXPECT_EQ(sigmoidAndScaleLUT[0], sigmoidAndScaleLUT[1]);
}

TEST(ToneRatioTable, SteepestContrastIsAStepWithoutInvalidEntries) {
    EngineHost host;
    host.derive(defaultsWith(kContrast, 1000.0));
    for (int i = 0; i < kToneTableEntries; ++i) {
        ASSERT_TRUE(std::isfinite(sigmoidAndScaleLUT[i])) << "entry " << i;
        ASSERT_GE(sigmoidAndScaleLUT[i], 0.0f) << "entry " << i;
    }
    // Below the middle the curve is black, above it white.
    for (int i = 1; i <= 126; ++i) EXPECT_LT(sigmoidAndScaleLUT[i] * i, 1e-12f) << i;
    for (int i = 129; i <= 255; ++i) EXPECT_FLOAT_EQ(sigmoidAndScaleLUT[i] * i, 1.0f) << i;
}

// Whatever the curve, white stays white, the entry past white repeats it
// and entry 0 holds the ratio of step 1.
TEST(ToneRatioTable, EndEntries) {
    struct Case { double brightness, contrast; };
    const Case cases[] = {{1.0, 0.0}, {1.5, 0.0}, {0.0, 0.0}, {-20.0, 0.0}, {1.0, 10.0},
                          {1.3, 37.5}, {0.7, 3.0}, {2.0, 1000.0}, {-20.0, 1000.0}};
    EngineHost host;
    for (const Case& c : cases) {
        ParameterValues v = DefaultGUI;
        v.at(kBrightness) = c.brightness;
        v.at(kContrast) = c.contrast;
        host.derive(v);
        EXPECT_EQ(sigmoidAndScaleLUT[255], kOneOver255) << c.brightness << "/" << c.contrast;
        EXPECT_EQ(sigmoidAndScaleLUT[256], kOneOver255) << c.brightness << "/" << c.contrast;
        EXPECT_EQ(sigmoidAndScaleLUT[0], sigmoidAndScaleLUT[1]) << c.brightness << "/" << c.contrast;
    }
}

// Entry i times i is the adjusted value f(i / 255) of the curve: with
// contrast 10 the S-curve is symmetric about the middle.
TEST(ToneRatioTable, ContrastCurveIsSymmetric) {
    EngineHost host;
    host.derive(defaultsWith(kContrast, 10.0));
    for (int i = 1; i < 255; ++i) {
        const double f = double(sigmoidAndScaleLUT[i]) * i;
        const double mirrored = double(sigmoidAndScaleLUT[255 - i]) * (255 - i);
        EXPECT_NEAR(f + mirrored, 1.0, 1e-6) << "entry " << i;
        if (i < 127) {
            EXPECT_LT(f, i / 255.0) << "dark tones get darker, entry " << i;
        }
    }
}

TEST(Sigmoid, LogisticCentredOnHalf) {
    EXPECT_EQ(dSigmoid(0.5, 30.0, 2.0), 1.0);
    EXPECT_EQ(dSigmoid(0.9, 0.0, 3.0), 1.5);
    EXPECT_NEAR(dSigmoid(1.0, 10.0, 1.0), 1.0 / (std::exp(-5.0) + 1.0), 1e-15);
    EXPECT_NEAR(dSigmoid(0.0, 10.0, 1.0) + dSigmoid(1.0, 10.0, 1.0), 1.0, 1e-15);
    // Overflow of the exponential gives 0, not an invalid number.
    EXPECT_EQ(dSigmoid(0.0, 5773.5, 1.0), 0.0);
    EXPECT_EQ(dSigmoid(1.0, 5773.5, 1.0), 1.0);
}

}  // namespace

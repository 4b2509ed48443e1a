// Clamping, the sign-preserving power and the derived coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/color_luts.h"
#include "engine/internal_params.h"
#include "engine_host.h"

using enginetest::EngineHost;
using enginetest::defaultsWith;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive denormal double.
const double kDenormal = std::numeric_limits<double>::denorm_min();

// clamp takes the upper limit before the lower one.
TEST(Clamp, RangeThenSnapToZero) {
    struct Case { double x, hi, lo, expected; };
    // Values inside the range but with magnitude under 1e-6 become 0: 4e-7 and -9.9e-7 snap, while
    // 1e-6 stays. Infinities land on the range ends, and 0 with a lower limit of 0.01 is raised to
    // 0.01.
    const Case cases[] = {
        {5.0, 2.0, -20.0, 2.0},      {-30.0, 2.0, -20.0, -20.0},
        {0.5, 2.0, -20.0, 0.5},      {4e-7, 2.0, -20.0, 0.0},
        {-9.9e-7, 2.0, -20.0, 0.0},  {1e-6, 2.0, -20.0, 1e-6},
        {kInf, 2.0, -20.0, 2.0},     {-kInf, 2.0, -20.0, -20.0},
        {kDenormal, 100.0, 0.0, 0.0}, {-3.0, 100.0, 0.01, 0.01},
        {0.0, 100.0, 0.01, 0.01},    {1e300, 100.0, 0.01, 100.0},
    };
    for (const Case& c : cases) {
        double x = c.x;
        clamp(x, c.hi, c.lo);
        EXPECT_EQ(x, c.expected) << "x=" << c.x << " hi=" << c.hi << " lo=" << c.lo;
    }
    double negZero = -0.0;
    clamp(negZero, 2.0, -20.0);
    // -0 comes out as +0, with the sign bit clear.
    EXPECT_FALSE(std::signbit(negZero)) << "-0 snaps to +0";
}

TEST(Clamp, SymmetricLimit) {
    struct Case { double x, limit, expected; };
    // The two-argument form limits to -limit..limit and snaps the same way, so 5e-7 gives 0.
    const Case cases[] = {
        {1500.0, 1000.0, 1000.0}, {-1500.0, 1000.0, -1000.0}, {-3.0, 1000.0, -3.0},
        {5e-7, 1000.0, 0.0},      {-kInf, 1000.0, -1000.0},   {kInf, 1000.0, 1000.0},
    };
    for (const Case& c : cases) {
        double x = c.x;
        clamp(x, c.limit);
        EXPECT_EQ(x, c.expected) << "x=" << c.x;
    }
}

TEST(TSpow, KeepsTheSignOfTheBase) {
    // TSpow raises the magnitude and restores the sign, so -8 to the 1/3 gives -2 where std::pow
    // would give NaN.
    EXPECT_DOUBLE_EQ(TSpow(4.0, 1.5), 8.0);
    EXPECT_DOUBLE_EQ(TSpow(-4.0, 1.5), -8.0);
    EXPECT_DOUBLE_EQ(TSpow(-8.0, 1.0 / 3.0), -2.0);
    EXPECT_EQ(TSpow(0.0, 1.5), 0.0);
    // TSpowf follows the same rule: 0.25 to the 1.5 gives 0.125.
    EXPECT_DOUBLE_EQ(TSpowf(0.25, 1.5), 0.125);
}

TEST(Derivation, BrightnessStoredAndExponent) {
    struct Case { double brightness, stored, exponent, tolerance; };
    // The stored value is clamped to -20..2. The listed exponents fit 1 + 9(1 − b)² below 1 (0.5
    // gives 3.25, -20 gives 3970) and (2 − b)^1.5 from 1 up (1.5 gives 0.353553, 2 gives 0).
    const Case cases[] = {
        {5.0, 2.0, 0.0, 0.0},      {-30.0, -20.0, 3970.0, 0.0}, {0.5, 0.5, 3.25, 0.0},
        {1.5, 1.5, 0.353553, 5e-7}, {1.0, 1.0, 1.0, 0.0},       {0.0, 0.0, 10.0, 0.0},
        {2.0, 2.0, 0.0, 0.0},
    };
    // One host serves every case, so each derive must fully replace the previous state.
    EngineHost host;
    for (const Case& c : cases) {
        host.derive(defaultsWith(kBrightness, c.brightness));
        EXPECT_EQ(host.values().at(kBrightness), c.stored) << c.brightness;
        EXPECT_NEAR(brightChange, c.exponent, c.tolerance) << c.brightness;
    }
}

TEST(Derivation, ContrastStoredAsMagnitudeAndSlope) {
    struct Case { double contrast, stored, slope, tolerance; };
    // Contrast is stored as its magnitude, capped at 1000 and snapped to 0 under 1e-6. The listed
    // slopes fit c·√(c/30): 10 gives 5.7735, 5 gives 2.0412 and 30 gives 30.
    const Case cases[] = {
        {-5.0, 5.0, 2.0412, 5e-5}, {30.0, 30.0, 30.0, 1e-12},   {10.0, 10.0, 5.7735, 5e-5},
        {0.0, 0.0, 0.0, 0.0},      {-2000.0, 1000.0, 5773.5, 0.05}, {3e-7, 0.0, 0.0, 0.0},
    };
    EngineHost host;
    for (const Case& c : cases) {
        host.derive(defaultsWith(kContrast, c.contrast));
        const double stored = host.values().at(kContrast);
        EXPECT_EQ(stored, c.stored) << c.contrast;
        EXPECT_NEAR(calcContrastSlope(stored), c.slope, c.tolerance) << c.contrast;
    }
}

TEST(Derivation, SaturationChangeAndOnePlaneModes) {
    struct Case { double saturation; int16_t mode; double stored; float satChange; };
    // satChange is the stored factor minus 1 in colour and multichannel modes (3 gives 2) and 0 in
    // the one-plane modes whatever the factor. A factor below -1000 is stored as -1000, giving
    // -1001.
    const Case cases[] = {
        {1.0, plugInModeRGBColor, 1.0, 0.0f},
        {0.0, plugInModeRGBColor, 0.0, -1.0f},
        {4e-7, plugInModeRGBColor, 0.0, -1.0f},
        {2.0, plugInModeRGBColor, 2.0, 1.0f},
        {-5000.0, plugInModeRGBColor, -1000.0, -1001.0f},
        {3.0, plugInModeCMYKColor, 3.0, 2.0f},
        {3.0, plugInModeRGB96, 3.0, 2.0f},
        {3.0, plugInModeMultichannel, 3.0, 2.0f},
        {3.0, plugInModeGrayScale, 3.0, 0.0f},
        {3.0, plugInModeBitmap, 3.0, 0.0f},
        {3.0, plugInModeDuotone, 3.0, 0.0f},
        {3.0, plugInModeGray16, 3.0, 0.0f},
        {3.0, plugInModeDuotone16, 3.0, 0.0f},
        {3.0, plugInModeGray32, 3.0, 0.0f},
    };
    EngineHost host;
    for (const Case& c : cases) {
        host.setImageMode(c.mode);
        host.derive(defaultsWith(kSaturation, c.saturation));
        EXPECT_EQ(host.values().at(kSaturation), c.stored) << c.saturation << " mode " << c.mode;
        EXPECT_EQ(satChange, c.satChange) << c.saturation << " mode " << c.mode;
    }
}

TEST(Derivation, AdjustWeights) {
    struct Case { double adjust, stored; float lummix; double coefB, tolerance; };
    // Adjust is clamped to 0..100. contrastLummix takes the stored value, and LummixCoefB fits (1
    // − adjust)/3: 0.75 gives 1/12, 0 gives 1/3 and 100 gives -33.
    const Case cases[] = {
        {0.75, 0.75, 0.75f, 0.083333, 5e-7}, {1.0, 1.0, 1.0f, 0.0, 0.0},
        {50.0, 50.0, 50.0f, -16.333333, 5e-6}, {-3.0, 0.0, 0.0f, 1.0 / 3.0, 1e-7},
        {150.0, 100.0, 100.0f, -33.0, 0.0},
    };
    EngineHost host;
    for (const Case& c : cases) {
        host.derive(defaultsWith(kBrightAdjust, c.adjust));
        EXPECT_EQ(host.values().at(kBrightAdjust), c.stored) << c.adjust;
        EXPECT_EQ(contrastLummix, c.lummix) << c.adjust;
        EXPECT_NEAR(LummixCoefB, c.coefB, c.tolerance) << c.adjust;
    }
}

TEST(Derivation, LuminanceCompensationMix) {
    struct Case { double comp, stored; float oneMinus, mix; };
    // Compensation is clamped to 0..100. oneMinusLCM holds the stored value and lumCompMix is 1
    // minus it, so 100 gives -99.
    const Case cases[] = {
        {1.0, 1.0, 1.0f, 0.0f}, {0.0, 0.0, 0.0f, 1.0f}, {0.25, 0.25, 0.25f, 0.75f},
        {500.0, 100.0, 100.0f, -99.0f}, {-1.0, 0.0, 0.0f, 1.0f},
    };
    EngineHost host;
    for (const Case& c : cases) {
        host.derive(defaultsWith(kLuminanceComp, c.comp));
        EXPECT_EQ(host.values().at(kLuminanceComp), c.stored) << c.comp;
        EXPECT_EQ(oneMinusLCM, c.oneMinus) << c.comp;
        EXPECT_EQ(lumCompMix, c.mix) << c.comp;
    }
}

TEST(Derivation, ChannelWeightsAreNormalised) {
    EngineHost host;
    ParameterValues v = DefaultGUI;
    host.derive(v);
    // The weights are divided by their sum, so they add to 1.
    EXPECT_NEAR(lumaR + lumaG + lumaB, 1.0f, 1e-6f);
    EXPECT_NEAR(lumaG, 0.7152f, 1e-6f);

    // Zeros rise to the 0.01 floor and come out equal, so each weight is a third.
    v.at(kRLumaCoef) = v.at(kGLumaCoef) = v.at(kBLumaCoef) = 0.0;
    host.derive(v);
    for (int i = kRLumaCoef; i <= kBLumaCoef; ++i) EXPECT_EQ(host.values().at(i), 0.01);
    const float zeroR = lumaR, zeroG = lumaG, zeroB = lumaB;
    EXPECT_NEAR(zeroR, 1.0f / 3.0f, 1e-7f);
    EXPECT_EQ(zeroR, zeroG);
    EXPECT_EQ(zeroG, zeroB);

    // Equal coefficients of any size give the same thirds, and the cLum weights copy the luma
    // ones.
    v.at(kRLumaCoef) = v.at(kGLumaCoef) = v.at(kBLumaCoef) = 1.0;
    host.derive(v);
    EXPECT_EQ(lumaR, zeroR);
    EXPECT_EQ(lumaG, zeroG);
    EXPECT_EQ(lumaB, zeroB);
    EXPECT_EQ(cLumR, lumaR);
    EXPECT_EQ(cLumG, lumaG);
    EXPECT_EQ(cLumB, lumaB);

    // 500 is capped to 100 and 0.001 rises to 0.01, so red gets 100 / (100 + 100 + 0.01).
    v.at(kRLumaCoef) = 500.0;
    v.at(kGLumaCoef) = 100.0;
    v.at(kBLumaCoef) = 0.001;
    host.derive(v);
    EXPECT_EQ(host.values().at(kRLumaCoef), 100.0);
    EXPECT_EQ(host.values().at(kBLumaCoef), 0.01);
    EXPECT_NEAR(lumaR, 100.0f / 200.01f, 1e-6f);
}

// Every parameter that is not a number takes its default, in the record
// too, and the derived state is that of the default.
TEST(Derivation, NotANumberTakesTheDefault) {
    EngineHost host;
    for (int index = 0; index < kParameterCount; ++index) {
        for (double nan : {kNaN, -kNaN}) {
            // The base set differs from the defaults in saturation, so a NaN must reset only its
            // own index and leave the 1.6 in place unless that index is saturation itself.
            ParameterValues v = defaultsWith(kSaturation, 1.6);
            v.at(index) = nan;
            host.derive(v);
            EXPECT_EQ(host.values().at(index), DefaultGUI.at(index)) << "index " << index;
            ParameterValues expectedValues = defaultsWith(kSaturation, 1.6);
            expectedValues.at(index) = DefaultGUI.at(index);
            EXPECT_EQ(host.values(), expectedValues) << "index " << index;
            EXPECT_FALSE(std::isnan(brightChange));
            for (float x : {contrastLummix, LummixCoefB, satChange, oneMinusLCM, lumCompMix,
                            lumaR, lumaG, lumaB})
                EXPECT_FALSE(std::isnan(x)) << "index " << index;
            // No tone-table entry may be NaN after a defaulted parameter.
            for (int i = 0; i < kToneTableEntries; ++i)
                ASSERT_FALSE(std::isnan(sigmoidAndScaleLUT[i])) << "index " << index << " entry " << i;
        }
    }
}

}  // namespace

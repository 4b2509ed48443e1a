// Random and extreme parameters: the derivation always yields a complete,
// valid state and the pixel functions never produce NaN or values outside
// their range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "engine_host.h"
#include "plugin/host_result_codes.h"

using enginetest::EngineHost;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Edge values: infinities, NaNs, signed zeros, denormals and the smallest normal, values either
// side of the 1e-6 snap to zero, the ends of the allowed ranges, and magnitudes far beyond them.
const double kExtremes[] = {kInf, -kInf, 1e300, -1e300, -0.0, 0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(), kNaN, -kNaN, 1e-7, 9.99e-7,
                            1e-6, 2.0, -20.0, 1000.0, -1000.0, 100.0, 0.01, 1.0, 3e38, 1e-300};

struct Range { double lo, hi; };
// The closed range each stored parameter must lie in after derivation, listed by parameter index.
const Range kAllowed[kParameterCount] = {{-20.0, 2.0},  {0.0, 1000.0},  {0.0, 100.0},
                                         {-1000.0, 1000.0}, {0.0, 100.0}, {0.01, 100.0},
                                         {0.01, 100.0}, {0.01, 100.0}};

std::string describe(const ParameterValues& v) {
    std::ostringstream s;
    // Seventeen significant digits print every double precisely enough to read it back, so a
    // failing set can be replayed.
    s.precision(17);
    for (double x : v) s << x << " ";
    return s.str();
}

// Each parameter independently takes one of four kinds at equal odds: a listed extreme, a uniform
// value in -50 to 50, a signed power of ten from 1e-12 to 1e12, or a uniform value inside its
// allowed range.
ParameterValues randomParameters(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<size_t> extreme(0, sizeof(kExtremes) / sizeof(kExtremes[0]) - 1);
    std::uniform_real_distribution<double> wide(-50.0, 50.0);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    ParameterValues v;
    for (int i = 0; i < kParameterCount; ++i) {
        const int kind = pick(rng);
        // For the last kind, (wide + 50) / 100 maps -50..50 onto 0..1, so a draw of 0 gives the
        // midpoint of the range.
        if (kind == 0)
            v.at(i) = kExtremes[extreme(rng)];
        else if (kind == 1)
            v.at(i) = wide(rng);
        else if (kind == 2)
            v.at(i) = (wide(rng) < 0 ? -1.0 : 1.0) * std::pow(10.0, exponent(rng));
        else
            v.at(i) = kAllowed[i].lo + (kAllowed[i].hi - kAllowed[i].lo) * (wide(rng) + 50.0) / 100.0;
    }
    return v;
}

// Stored values must be in range and not NaN. The brightness exponent must be finite and
// non-negative, every derived weight finite, and every tone-table entry finite and non-negative.
void checkDerivedState(const ParameterValues& stored, const std::string& what) {
    for (int i = 0; i < kParameterCount; ++i) {
        ASSERT_FALSE(std::isnan(stored.at(i))) << what << " index " << i;
        ASSERT_GE(stored.at(i), kAllowed[i].lo) << what << " index " << i;
        ASSERT_LE(stored.at(i), kAllowed[i].hi) << what << " index " << i;
    }
    ASSERT_TRUE(std::isfinite(brightChange)) << what;
    ASSERT_GE(brightChange, 0.0) << what;
    for (float x : {contrastLummix, LummixCoefB, satChange, oneMinusLCM, lumCompMix, lumaR,
                    lumaG, lumaB, cLumR, cLumG, cLumB})
        ASSERT_TRUE(std::isfinite(x)) << what;
    for (int i = 0; i < kToneTableEntries; ++i) {
        ASSERT_TRUE(std::isfinite(sigmoidAndScaleLUT[i])) << what << " entry " << i;
        ASSERT_GE(sigmoidAndScaleLUT[i], 0.0f) << what << " entry " << i;
    }
}

TEST(EngineRobustness, RandomAndExtremeParameters) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    // The fixed seed yields the same 3000 parameter sets on every run.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> word(0, 32768);
    std::uniform_real_distribution<float> linear(-0.25f, 1.25f);
    const float oddFloats[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max(), 1e-45f, -0.0f, 1.0f, 0.0f,
                               1e-7f, 0.99999994f};

    for (int run = 0; run < 3000; ++run) {
        const ParameterValues params = randomParameters(rng);
        const std::string what = describe(params);
        // Every fifth run uses greyscale mode, where the saturation change is derived as 0.
        host.setImageMode(run % 5 == 0 ? plugInModeGrayScale : plugInModeRGBColor);
        host.derive(params);
        checkDerivedState(host.values(), what);

        for (int i = 0; i < 200; ++i) {
            unsigned char r8 = uint8_t(byte(rng)), g8 = uint8_t(byte(rng)), b8 = uint8_t(byte(rng));
            // There is no assertion here: a byte cannot leave 0 to 255, so this only checks that
            // the call completes.
            enhancePixelUint8(r8, g8, b8);  // every byte is in range

            // Host 16-bit values run from 0 to 32768, so any result above 32768 is out of range.
            unsigned short r16 = uint16_t(word(rng)), g16 = uint16_t(word(rng)), b16 = uint16_t(word(rng));
            enhancePixelUint16(r16, g16, b16);
            ASSERT_LE(r16, 32768) << what;
            ASSERT_LE(g16, 32768) << what;
            ASSERT_LE(b16, 32768) << what;

            float rf = linear(rng), gf = linear(rng), bf = linear(rng);
            // For the first 30 pixels, red cycles through all ten odd floats while blue takes the
            // entries at index 3, 4 and 5, ten pixels each. Green stays random.
            if (i < 30) rf = oddFloats[i % 10], bf = oddFloats[(i / 10 + 3) % 10];
            enhancePixelFloat(rf, gf, bf);
            for (float c : {rf, gf, bf}) {
                ASSERT_FALSE(std::isnan(c)) << what;
                ASSERT_GE(c, 0.0f) << what;
                ASSERT_LE(c, 1.0f) << what;
            }
        }
    }
}

}  // namespace

// The engine's own single-precision power function: correctly rounded for
// every power the colour-space tables take and for a spread of other
// arguments, checked against the platform's extended-precision powl where
// that is accurate enough to decide the rounding (Linux's is, to within
// one unit of its 64-bit significand).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/exact_powf.h"
#include "engine/srgb_curves.h"

namespace {

#if defined(__linux__) && defined(__x86_64__)

// The float nearest powl's value, or NaN when that value lies so near the
// half-way point between two floats that powl's error could decide it.
float Reference(float base, float exponent) {
    const long double r = powl(base, exponent);
    const float f = float(r);
    const float other = std::nextafter(f, double(r) > double(f) ? INFINITY : -INFINITY);
    const long double middle = ((long double)f + (long double)other) / 2;
    if (fabsl(r - middle) <= fabsl(r) * 0x1p-61L) return NAN;
    return f;
}

TEST(ExactPowf, CorrectlyRoundedForEveryTablePower) {
    int checked = 0;
    auto check = [&checked](float base, float exponent) {
        const float expected = Reference(base, exponent);
        ASSERT_FALSE(std::isnan(expected)) << base << "^" << exponent;
        EXPECT_EQ(exactPowf(base, exponent), expected) << std::hexfloat << base << "^" << exponent;
        ++checked;
    };
    for (int i = 0; i < 4097; ++i) {
        const float v = float(i * 0.0625);
        if (v > gamToLin_breakPoint) check(v * gamToLin_Coef + gamToLin_Constant, gamToLin_Power);
    }
    for (int i = 0; i < 4098; ++i) {
        const float v = float(i * 0.000244140625);
        if (v > linToGam_BreakPoint) check(v, linToGam_Power);
    }
    EXPECT_EQ(checked, 8021);
}

TEST(ExactPowf, CorrectlyRoundedOverTheFloatRange) {
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f), exponent(-12.0f, 12.0f);
    std::uniform_int_distribution<int> scale(-30, 30);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const float base = std::ldexp(mantissa(rng), scale(rng));
        const float e = exponent(rng);
        const long double r = powl(base, e);
        if (!(r > 1e-37L && r < 1e37L)) continue;
        const float expected = Reference(base, e);
        if (std::isnan(expected)) continue;
        ASSERT_EQ(exactPowf(base, e), expected) << std::hexfloat << base << "^" << e;
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}

#endif

TEST(ExactPowf, ExactCasesAndSpecialArguments) {
    struct Case {
        float base, exponent, expected;
    };
    const Case cases[] = {
        {4.0f, 0.5f, 2.0f},       {2.0f, 10.0f, 1024.0f}, {0.25f, 1.5f, 0.125f}, {9.0f, -0.5f, 1.0f / 3.0f},
        {1.0f, 1e30f, 1.0f},      {7.0f, 0.0f, 1.0f},     {0.0f, 2.4f, 0.0f},    {2.0f, 200.0f, INFINITY},
        {2.0f, -200.0f, 0.0f},    {2.0f, -149.0f, 0x1p-149f}, {INFINITY, 2.0f, INFINITY},
    };
    for (const Case& c : cases) EXPECT_EQ(exactPowf(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    EXPECT_TRUE(std::isnan(exactPowf(-2.0f, 0.5f)));
    EXPECT_TRUE(std::isnan(exactPowf(NAN, 2.0f)));
}

}  // namespace

#include "exact_powf.h"

#include <cmath>

namespace {

// A value as the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD fastTwoSum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's product: exact without fused multiply-add.
DD twoProd(double a, double b) {
    const double split = 134217729.0;  // 2^27 + 1
    const double ca = split * a, cb = split * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
    const DD s = twoSum(a.hi, b.hi);
    return fastTwoSum(s.hi, s.lo + a.lo + b.lo);
}

const DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

// ln(x) for a positive finite x, to about 2^-60 relative.
DD logDD(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1): exact
    if (m < 0.70710678118654752) {
        m *= 2;
        --e;
    }
    // ln(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716. m - 1 and
    // m + 1 are exact for a float's m.
    const double num = m - 1, den = m + 1;
    const double sHi = num / den;
    const DD p = twoProd(sHi, den);
    const double sLo = ((num - p.hi) - p.lo) / den;
    const double s2 = sHi * sHi;
    // 2 s^3/3 + 2 s^5/5 + ... + 2 s^27/27: the terms left out are below
    // 2^-64 of 2s.
    double series = 2.0 / 27;
    for (int k = 25; k >= 3; k -= 2) series = 2.0 / k + s2 * series;
    const double tail = sHi * s2 * series;
    DD lnM = add({2 * sHi, 2 * sLo}, {tail, 0});
    const DD eHi = twoProd(double(e), kLn2.hi);
    return add(add(eHi, {double(e) * kLn2.lo, 0}), lnM);
}

// exp(t) as m * 2^k with m in double-double, t of moderate size.
DD expDD(DD t, int& k) {
    k = int(std::floor(t.hi * 1.4426950408889634 + 0.5));
    const DD kLn2Hi = twoProd(double(k), kLn2.hi);
    const DD r = add(t, {-kLn2Hi.hi, -kLn2Hi.lo - double(k) * kLn2.lo});  // |r| <= ~0.35
    // exp(r) = 1 + r + r^2 (1/2! + r/3! + ... + r^15/17!).
    double poly = 1.0 / 355687428096000.0;  // 1/17!
    double factorial = 355687428096000.0;
    for (int n = 17; n > 2; --n) {
        factorial /= n;
        poly = 1.0 / factorial + r.hi * poly;
    }
    const double q = r.hi * r.hi * poly;
    const DD one = twoSum(1.0, r.hi);
    return fastTwoSum(one.hi, one.lo + r.lo + q);
}

// hi + lo rounded to the nearest float, ties to even: only when hi lies
// exactly half-way between two floats does lo decide.
float roundToFloat(DD v) {
    const float f = float(v.hi);
    if (double(f) == v.hi || v.lo == 0 || std::isinf(f)) return f;
    const float other = std::nextafter(f, v.hi > double(f) ? INFINITY : -INFINITY);
    if ((double(f) + double(other)) * 0.5 != v.hi) return f;
    const bool upward = v.lo > 0;
    const float larger = f > other ? f : other, smaller = f > other ? other : f;
    return upward ? larger : smaller;
}

}  // namespace

float exactPowf(float base, float exponent) {
    if (!(base > 0.0f) || !std::isfinite(base) || !std::isfinite(exponent)) return powf(base, exponent);
    if (base == 1.0f || exponent == 0.0f) return 1.0f;
    const DD lnBase = logDD(double(base));
    const DD p = twoProd(double(exponent), lnBase.hi);
    const DD t = fastTwoSum(p.hi, p.lo + double(exponent) * lnBase.lo);
    // Beyond float's range on either side (2^128 is e^88.7, the smallest
    // subnormal 2^-149 is e^-103.3).
    if (t.hi > 89.0) return INFINITY;
    if (t.hi < -104.0) return 0.0f;
    int k = 0;
    const DD m = expDD(t, k);
    return roundToFloat({std::ldexp(m.hi, k), std::ldexp(m.lo, k)});
}

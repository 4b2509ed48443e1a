// The engine's pixel arithmetic on vectors of pixels, written once over an
// instruction set's operations. Each vector source file defines a struct
// Simd in an anonymous namespace (width N, float vector F, integer vector I,
// comparison mask M, the operations listed below, and the loads and stores
// of each sample format), includes <immintrin.h> and then this header.
// Everything here lives in an anonymous namespace too, so the copies
// compiled for different instruction sets never meet at link time; for the
// same reason nothing here calls a shared inline function of the engine.
//
// The arithmetic mirrors enhance_pixel.cpp and lut_interpolation.h step by
// step: the same operations, in the same order, in single precision. The
// clamps map onto the vector minimum and maximum exactly:
//   max(a, b) is (a > b) ? a : b   and   min(a, b) is (a < b) ? a : b
// so "x becomes 0 unless it is greater than 0" is max(x, 0) (NaN gives 0)
// and "x becomes 1 unless it is below 1" is min(x, 1) (NaN gives 1).
//
// Required of Simd:
//   F set1(float); add, sub, mul, div (F, F);
//   max(a, b) = a > b ? a : b;  min(a, b) = a < b ? a : b;
//   M gt, lt, eq (ordered), neq (unordered: true for NaN); M orMask(M, M);
//   F select(M m, F a, F b) = m ? a : b;
//   I truncate(F) (toward zero); F toFloat(I);
//   gatherPair(const float* table, I idx, F& lo, F& hi): table[idx], table[idx + 1];
//   loadRgb8/16/32(const unsigned char*, F&, F&, F&), N pixels;
//   storeRgb8/16(unsigned char*, I, I, I) of 8-bit / 16-bit values, storeRgb32(unsigned char*, F, F, F);
//   F loadGray8/16/32(const unsigned char*); storeGray8/16(unsigned char*, I), storeGray32(unsigned char*, F).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "color_luts.h"
#include "enhance_pixel.h"
#include "enhance_rows.h"
#include "internal_params.h"

namespace {

using F = Simd::F;
using I = Simd::I;
using M = Simd::M;
constexpr size_t kLanes = size_t(Simd::N);

// The derived state a row is processed with, read once per row.
struct Coefficients {
    F zero, one, c255, c16, c4096, toneLast, half, uint16Out, to1range;
    F contrastLummix, lummixCoefB, satChange;
    F lumaR, lumaG, lumaB, cLumR, cLumG, cLumB;
    F oneMinusLCM, lumCompMix;
    const float* tone;
    const float* lut2;
    const float* lut3;
    float satChangeScalar;

    Coefficients()
        : zero(Simd::set1(0.0f)), one(Simd::set1(1.0f)), c255(Simd::set1(255.0f)),
          c16(Simd::set1(16.0f)), c4096(Simd::set1(4096.0f)), toneLast(Simd::set1(255.0f)),
          half(Simd::set1(0.5f)),
          uint16Out(Simd::set1(floatToUint16Scale)), to1range(Simd::set1(convert255to1range)),
          contrastLummix(Simd::set1(::contrastLummix)), lummixCoefB(Simd::set1(::LummixCoefB)),
          satChange(Simd::set1(::satChange)), lumaR(Simd::set1(::lumaR)),
          lumaG(Simd::set1(::lumaG)), lumaB(Simd::set1(::lumaB)), cLumR(Simd::set1(::cLumR)),
          cLumG(Simd::set1(::cLumG)), cLumB(Simd::set1(::cLumB)),
          oneMinusLCM(Simd::set1(::oneMinusLCM)), lumCompMix(Simd::set1(::lumCompMix)),
          tone(sigmoidAndScaleLUT), lut2(cspacePtrLUT2), lut3(cspacePtrLUT3),
          satChangeScalar(::satChange) {}
};

// The table interpolated at position t (in entries) from the lower index
// idx: (1 - frac) * table[idx] + frac * table[idx + 1], frac = t - idx.
inline F interpolate(const Coefficients& c, const float* table, I idx, F t) {
    const F frac = Simd::sub(t, Simd::toFloat(idx));
    F lo, hi;
    Simd::gatherPair(table, idx, lo, hi);
    return Simd::add(Simd::mul(Simd::sub(c.one, frac), lo), Simd::mul(frac, hi));
}

// The lookups of lut_interpolation.h raise the position to 0 (NaN too) and
// limit it to the start of the table's last interval before truncating it
// to the lower index; the fraction uses the position as it was. Every
// position looked up here is known to be a number no greater than that
// start, so at most the raising is left.

// A position that may be below 0.
inline F lookupUpToLast(const Coefficients& c, const float* table, F t) {
    return interpolate(c, table, Simd::truncate(Simd::max(t, c.zero)), t);
}

// A position within 0 .. the last interval's start.
inline F lookupInRange(const Coefficients& c, const float* table, F t) {
    return interpolate(c, table, Simd::truncate(t), t);
}

// LUT2 at v * 255 for v at most 1 (NaN excluded): a position of at most
// 4080, below the start of its last interval (4095). For v in 0 .. 1 the
// position lies within 0 .. 4080.
inline F gamToLinUpToOne(const Coefficients& c, F v) {
    return lookupUpToLast(c, c.lut2, Simd::mul(Simd::mul(v, c.c255), c.c16));
}
inline F gamToLinUnit(const Coefficients& c, F v) {
    return lookupInRange(c, c.lut2, Simd::mul(Simd::mul(v, c.c255), c.c16));
}
// LUT3 at v in 0 .. 1: a position within 0 .. 4096, the start of its last
// interval.
inline F linToGamUnit(const Coefficients& c, F v) { return lookupInRange(c, c.lut3, Simd::mul(v, c.c4096)); }

// Saturation limit of one channel: (255 - x) / (x - Y) above the pivot,
// (0 - x) / (x - Y) below it, s itself at the pivot (or NaN).
inline F saturationLimit(const Coefficients& c, F x, F Y, F s) {
    const M above = Simd::gt(x, Y);
    const M below = Simd::lt(x, Y);
    const F num = Simd::select(above, Simd::sub(c.c255, x), Simd::sub(c.zero, x));
    const F t = Simd::div(num, Simd::sub(x, Y));
    return Simd::select(Simd::orMask(above, below), t, s);
}

inline F moveFromPivot(const Coefficients& c, F x, F Y, F s) {
    x = Simd::add(Simd::mul(Simd::sub(x, Y), s), x);
    x = Simd::max(x, c.zero);
    return Simd::min(x, c.one);
}

inline F scaleLinear(const Coefficients& c, F x, F q) {
    x = Simd::mul(x, q);
    x = Simd::min(x, c.one);
    return Simd::max(x, c.zero);
}

enum class Path { fast, full, fullLimited };

// enhancePixel on N pixels.
template <Path P>
inline void core(const Coefficients& c, F& r, F& g, F& b) {
    F m = r;
    m = Simd::max(g, m);
    m = Simd::max(b, m);
    const M unchanged = Simd::eq(m, c.zero);

    F L = Simd::add(Simd::mul(m, c.contrastLummix),
                    Simd::mul(Simd::add(Simd::add(r, g), b), c.lummixCoefB));
    L = Simd::max(L, c.zero);
    L = Simd::min(L, c.toneLast);
    const F ratio = lookupInRange(c, c.tone, L);
    F nr = Simd::mul(r, ratio);
    F ng = Simd::mul(g, ratio);
    F nb = Simd::mul(b, ratio);

    if (P != Path::fast) {
        const F rc = Simd::min(nr, c.one);
        const F gc = Simd::min(ng, c.one);
        const F bc = Simd::min(nb, c.one);
        const F Y = Simd::add(Simd::add(Simd::mul(nr, c.lumaR), Simd::mul(ng, c.lumaG)),
                              Simd::mul(nb, c.lumaB));
        F s = c.satChange;
        if (P == Path::fullLimited) {
            s = Simd::min(saturationLimit(c, nr, Y, s), s);
            s = Simd::min(saturationLimit(c, ng, Y, s), s);
            s = Simd::min(saturationLimit(c, nb, Y, s), s);
        }
        nr = moveFromPivot(c, nr, Y, s);
        ng = moveFromPivot(c, ng, Y, s);
        nb = moveFromPivot(c, nb, Y, s);

        // The moved channels lie within 0 .. 1, and so do the scaled
        // linear ones below; the clipped ones are at most 1.
        F rl = gamToLinUnit(c, nr);
        F gl = gamToLinUnit(c, ng);
        F bl = gamToLinUnit(c, nb);
        const F Yafter = Simd::add(Simd::add(Simd::mul(c.cLumR, rl), Simd::mul(c.cLumG, gl)),
                                   Simd::mul(c.cLumB, bl));
        const F Ybefore =
            Simd::add(Simd::add(Simd::mul(gamToLinUpToOne(c, rc), c.cLumR),
                                Simd::mul(gamToLinUpToOne(c, gc), c.cLumG)),
                      Simd::mul(gamToLinUpToOne(c, bc), c.cLumB));

        const M compensate = Simd::neq(Yafter, c.zero);
        const F q = Simd::add(Simd::div(Simd::mul(Ybefore, c.oneMinusLCM), Yafter), c.lumCompMix);
        rl = scaleLinear(c, rl, q);
        gl = scaleLinear(c, gl, q);
        bl = scaleLinear(c, bl, q);
        nr = Simd::select(compensate, Simd::mul(linToGamUnit(c, rl), c.to1range), nr);
        ng = Simd::select(compensate, Simd::mul(linToGamUnit(c, gl), c.to1range), ng);
        nb = Simd::select(compensate, Simd::mul(linToGamUnit(c, bl), c.to1range), nb);
    }

    r = Simd::select(unchanged, r, Simd::mul(nr, c.c255));
    g = Simd::select(unchanged, g, Simd::mul(ng, c.c255));
    b = Simd::select(unchanged, b, Simd::mul(nb, c.c255));
}

// toUint8 and toUint16 before narrowing: below 0 or NaN gives 0, above 255
// gives 255, then + 0.5 and truncation.
inline I toUint8V(const Coefficients& c, F v) {
    v = Simd::min(Simd::max(v, c.zero), c.c255);
    return Simd::truncate(Simd::add(v, c.half));
}

inline I toUint16V(const Coefficients& c, F v) {
    v = Simd::min(Simd::max(v, c.zero), c.c255);
    return Simd::truncate(Simd::add(Simd::mul(v, c.uint16Out), c.half));
}

// The 32-bit adapter's way in (linear light to the 0 to 255 scale) and out.
inline F floatIn(const Coefficients& c, F v) {
    v = Simd::max(v, c.zero);
    v = Simd::min(v, c.one);
    v = linToGamUnit(c, v);
    return Simd::min(v, c.c255);
}

// Limited to 255 (NaN becomes 255), the position is at most 4080.
inline F floatOut(const Coefficients& c, F v) {
    return lookupUpToLast(c, c.lut2, Simd::mul(Simd::min(v, c.c255), c.c16));
}

// ---- sample formats: N pixels in, through the core, N pixels out ----

struct Rgb8 {
    static constexpr size_t kBytes = 3;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r, g, b;
        Simd::loadRgb8(s, r, g, b);
        core<P>(c, r, g, b);
        Simd::storeRgb8(d, toUint8V(c, r), toUint8V(c, g), toUint8V(c, b));
    }
};

struct Rgb16 {
    static constexpr size_t kBytes = 6;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r, g, b;
        Simd::loadRgb16(s, r, g, b);
        const F scale = Simd::set1(uint16Scale);
        r = Simd::mul(r, scale);
        g = Simd::mul(g, scale);
        b = Simd::mul(b, scale);
        core<P>(c, r, g, b);
        Simd::storeRgb16(d, toUint16V(c, r), toUint16V(c, g), toUint16V(c, b));
    }
};

struct Rgb32 {
    static constexpr size_t kBytes = 12;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r, g, b;
        Simd::loadRgb32(s, r, g, b);
        r = floatIn(c, r);
        g = floatIn(c, g);
        b = floatIn(c, b);
        core<P>(c, r, g, b);
        Simd::storeRgb32(d, floatOut(c, r), floatOut(c, g), floatOut(c, b));
    }
};

struct Gray8 {
    static constexpr size_t kBytes = 1;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r = Simd::loadGray8(s), g = r, b = r;
        core<P>(c, r, g, b);
        Simd::storeGray8(d, toUint8V(c, r));
    }
};

struct Gray16 {
    static constexpr size_t kBytes = 2;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r = Simd::mul(Simd::loadGray16(s), Simd::set1(uint16Scale)), g = r, b = r;
        core<P>(c, r, g, b);
        Simd::storeGray16(d, toUint16V(c, r));
    }
};

struct Gray32 {
    static constexpr size_t kBytes = 4;
    template <Path P>
    static void run(const Coefficients& c, const unsigned char* s, unsigned char* d) {
        F r = floatIn(c, Simd::loadGray32(s)), g = r, b = r;
        core<P>(c, r, g, b);
        Simd::storeGray32(d, floatOut(c, r));
    }
};

// Whole blocks of N pixels straight from the row; the last partial block
// through a zero-padded copy (black pixels, which the core leaves alone).
template <class Format, Path P>
void rowBlocks(const Coefficients& c, const unsigned char* s, unsigned char* d, size_t pixels) {
    constexpr size_t block = kLanes * Format::kBytes;
    size_t i = 0;
    for (; pixels - i >= kLanes; i += kLanes)
        Format::template run<P>(c, s + i * Format::kBytes, d + i * Format::kBytes);
    const size_t rest = pixels - i;
    if (rest == 0) return;
    unsigned char buffer[block];
    std::memset(buffer, 0, block);
    std::memcpy(buffer, s + i * Format::kBytes, rest * Format::kBytes);
    Format::template run<P>(c, buffer, buffer);
    std::memcpy(d + i * Format::kBytes, buffer, rest * Format::kBytes);
}

// Which of the core's three shapes a row needs: no saturation stage when
// satChange is 0; the limit of the factor only when it is above 0. Calls
// body with the path as a std::integral_constant.
template <class Body>
void withPath(const Coefficients& c, Body body) {
    if (!(c.satChangeScalar != 0.0f))
        body(std::integral_constant<Path, Path::fast>{});
    else if (c.satChangeScalar > 0.0f)
        body(std::integral_constant<Path, Path::fullLimited>{});
    else
        body(std::integral_constant<Path, Path::full>{});
}

template <class Format>
void row(const void* src, void* dst, size_t pixels) {
    const Coefficients c;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* d = static_cast<unsigned char*>(dst);
    withPath(c, [&](auto path) { rowBlocks<Format, decltype(path)::value>(c, s, d, pixels); });
}

// N pixels of three 8-bit planes.
template <Path P>
void planarBlock(const Coefficients& c, const unsigned char* const src[3], unsigned char* const dst[3]) {
    F r = Simd::loadGray8(src[0]), g = Simd::loadGray8(src[1]), b = Simd::loadGray8(src[2]);
    core<P>(c, r, g, b);
    Simd::storeGray8(dst[0], toUint8V(c, r));
    Simd::storeGray8(dst[1], toUint8V(c, g));
    Simd::storeGray8(dst[2], toUint8V(c, b));
}

// Whole blocks straight from the planes; the last partial block through
// zero-padded copies, as in rowBlocks.
template <Path P>
void planarBlocks(const Coefficients& c, const unsigned char* const src[3], unsigned char* const dst[3],
                  size_t pixels) {
    size_t i = 0;
    for (; pixels - i >= kLanes; i += kLanes) {
        const unsigned char* const s[3] = {src[0] + i, src[1] + i, src[2] + i};
        unsigned char* const d[3] = {dst[0] + i, dst[1] + i, dst[2] + i};
        planarBlock<P>(c, s, d);
    }
    const size_t rest = pixels - i;
    if (rest == 0) return;
    unsigned char buffer[3][kLanes];
    std::memset(buffer, 0, sizeof buffer);
    for (int p = 0; p < 3; ++p) std::memcpy(buffer[p], src[p] + i, rest);
    unsigned char* const b[3] = {buffer[0], buffer[1], buffer[2]};
    planarBlock<P>(c, b, b);
    for (int p = 0; p < 3; ++p) std::memcpy(dst[p] + i, buffer[p], rest);
}

void planarRow(const unsigned char* const src[3], unsigned char* const dst[3], size_t pixels) {
    const Coefficients c;
    withPath(c, [&](auto path) { planarBlocks<decltype(path)::value>(c, src, dst, pixels); });
}

const EnhanceRowFunctions kRowFunctions = {
    row<Rgb8>, row<Rgb16>, row<Rgb32>, row<Gray8>, row<Gray16>, row<Gray32>, planarRow,
};

}  // namespace

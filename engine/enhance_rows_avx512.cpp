// Row functions for AVX-512 processors (F, BW, DQ, VL): sixteen pixels per
// step, table lookups with gathers, comparisons into mask registers.
// Compiled with the AVX-512 options and no FMA contraction; called only
// when the processor reports all four extensions.
#include "enhance_rows.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__AVX512F__) && defined(__AVX512BW__) && \
    defined(__AVX512DQ__) && defined(__AVX512VL__)

// GCC 12's AVX-512 headers start some intrinsics from a deliberately
// undefined vector, which its own uninitialised-use check reports.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace {

struct Index16 {
    int v[16];
};

// Three interleaved vectors A, B, C of pixels 0..15 (element e = channel
// e % 3 of pixel e / 3) to one vector per channel in two two-source
// permutations: first the channel's elements in A and B, then those in C.
constexpr Index16 fromAB(int channel) {
    Index16 x{};
    for (int j = 0; j < 16; ++j) {
        const int e = 3 * j + channel;
        x.v[j] = e < 32 ? e : 0;
    }
    return x;
}
constexpr Index16 thenC(int channel) {
    Index16 x{};
    for (int j = 0; j < 16; ++j) {
        const int e = 3 * j + channel;
        x.v[j] = e < 32 ? j : 16 + (e - 32);
    }
    return x;
}
// The way back: output vector k (elements 16k .. 16k + 15) takes red and
// green in a first permutation, blue in a second.
constexpr Index16 fromRG(int k) {
    Index16 x{};
    for (int l = 0; l < 16; ++l) {
        const int e = 16 * k + l;
        const int channel = e % 3, pixel = e / 3;
        x.v[l] = channel == 0 ? pixel : channel == 1 ? 16 + pixel : 0;
    }
    return x;
}
constexpr Index16 thenB(int k) {
    Index16 x{};
    for (int l = 0; l < 16; ++l) {
        const int e = 16 * k + l;
        x.v[l] = e % 3 == 2 ? 16 + e / 3 : l;
    }
    return x;
}
constexpr Index16 evenOdd(int odd) {
    Index16 x{};
    for (int j = 0; j < 16; ++j) x.v[j] = 2 * j + odd;
    return x;
}

constexpr Index16 kFromAB[3] = {fromAB(0), fromAB(1), fromAB(2)};
constexpr Index16 kThenC[3] = {thenC(0), thenC(1), thenC(2)};
constexpr Index16 kFromRG[3] = {fromRG(0), fromRG(1), fromRG(2)};
constexpr Index16 kThenB[3] = {thenB(0), thenB(1), thenB(2)};
constexpr Index16 kEvenOdd[2] = {evenOdd(0), evenOdd(1)};

inline __m512i index(const Index16& x) { return _mm512_loadu_si512(x.v); }

inline void deinterleave(__m512 a, __m512 b, __m512 c, __m512& r, __m512& g, __m512& bl) {
    __m512* out[3] = {&r, &g, &bl};
    for (int ch = 0; ch < 3; ++ch)
        *out[ch] = _mm512_permutex2var_ps(_mm512_permutex2var_ps(a, index(kFromAB[ch]), b),
                                          index(kThenC[ch]), c);
}

inline void interleave(__m512 r, __m512 g, __m512 bl, __m512& a, __m512& b, __m512& c) {
    __m512* out[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
        *out[k] = _mm512_permutex2var_ps(_mm512_permutex2var_ps(r, index(kFromRG[k]), g),
                                         index(kThenB[k]), bl);
}

inline __m512 bitsToFloat(__m512i v) { return _mm512_castsi512_ps(v); }
inline __m512i floatToBits(__m512 v) { return _mm512_castps_si512(v); }

struct Simd {
    static constexpr int N = 16;
    using F = __m512;
    using I = __m512i;
    using M = __mmask16;

    static F set1(float v) { return _mm512_set1_ps(v); }
    static F add(F a, F b) { return _mm512_add_ps(a, b); }
    static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F div(F a, F b) { return _mm512_div_ps(a, b); }
    static F max(F a, F b) { return _mm512_max_ps(a, b); }
    static F min(F a, F b) { return _mm512_min_ps(a, b); }
    static M gt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static M lt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static M eq(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
    static M neq(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ); }
    static M orMask(M a, M b) { return _kor_mask16(a, b); }
    static F select(M m, F a, F b) { return _mm512_mask_blend_ps(m, b, a); }
    static I truncate(F v) { return _mm512_cvttps_epi32(v); }
    static F toFloat(I v) { return _mm512_cvtepi32_ps(v); }

    // Entries idx and idx + 1 read together as one 64-bit element, eight
    // pixels per gather; the pairs are then split into the two vectors.
    static void gatherPair(const float* table, I idx, F& lo, F& hi) {
        const __m512 p0 = bitsToFloat(_mm512_i32gather_epi64(_mm512_castsi512_si256(idx), table, 4));
        const __m512 p1 = bitsToFloat(_mm512_i32gather_epi64(_mm512_extracti64x4_epi64(idx, 1), table, 4));
        lo = _mm512_permutex2var_ps(p0, index(kEvenOdd[0]), p1);
        hi = _mm512_permutex2var_ps(p0, index(kEvenOdd[1]), p1);
    }

    static __m512 bytesToFloat(const unsigned char* p) {
        return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    }
    static __m512 wordsToFloat(const unsigned char* p) {
        return _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
    }

    static void loadRgb8(const unsigned char* p, F& r, F& g, F& b) {
        deinterleave(bytesToFloat(p), bytesToFloat(p + 16), bytesToFloat(p + 32), r, g, b);
    }
    static void storeRgb8(unsigned char* p, I r, I g, I b) {
        __m512 a0, a1, a2;
        interleave(bitsToFloat(r), bitsToFloat(g), bitsToFloat(b), a0, a1, a2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtepi32_epi8(floatToBits(a0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm512_cvtepi32_epi8(floatToBits(a1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_cvtepi32_epi8(floatToBits(a2)));
    }
    static void loadRgb16(const unsigned char* p, F& r, F& g, F& b) {
        deinterleave(wordsToFloat(p), wordsToFloat(p + 32), wordsToFloat(p + 64), r, g, b);
    }
    static void storeRgb16(unsigned char* p, I r, I g, I b) {
        __m512 a0, a1, a2;
        interleave(bitsToFloat(r), bitsToFloat(g), bitsToFloat(b), a0, a1, a2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi32_epi16(floatToBits(a0)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm512_cvtepi32_epi16(floatToBits(a1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), _mm512_cvtepi32_epi16(floatToBits(a2)));
    }
    static void loadRgb32(const unsigned char* p, F& r, F& g, F& b) {
        deinterleave(_mm512_loadu_ps(p), _mm512_loadu_ps(p + 64), _mm512_loadu_ps(p + 128), r, g, b);
    }
    static void storeRgb32(unsigned char* p, F r, F g, F b) {
        __m512 a0, a1, a2;
        interleave(r, g, b, a0, a1, a2);
        _mm512_storeu_ps(p, a0);
        _mm512_storeu_ps(p + 64, a1);
        _mm512_storeu_ps(p + 128, a2);
    }

    static F loadGray8(const unsigned char* p) { return bytesToFloat(p); }
    static void storeGray8(unsigned char* p, I v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtepi32_epi8(v));
    }
    static F loadGray16(const unsigned char* p) { return wordsToFloat(p); }
    static void storeGray16(unsigned char* p, I v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi32_epi16(v));
    }
    static F loadGray32(const unsigned char* p) { return _mm512_loadu_ps(p); }
    static void storeGray32(unsigned char* p, F v) { _mm512_storeu_ps(p, v); }
};

}  // namespace

#include "enhance_rows_kernel.h"

const EnhanceRowFunctions* enhanceRowsAvx512Table() { return &kRowFunctions; }

#else

const EnhanceRowFunctions* enhanceRowsAvx512Table() { return nullptr; }

#endif

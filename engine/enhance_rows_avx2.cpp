// Row functions for AVX2 processors: eight pixels per step, table lookups
// with gathers. Compiled with -mavx2 only (no FMA: every product is rounded
// before it is added, as in the scalar code); called only when the
// processor reports AVX2.
#include "enhance_rows.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__AVX2__)

#include <immintrin.h>

namespace {

// Three interleaved vectors A, B, C of pixels 0..7 (element e = channel
// e % 3 of pixel e / 3) to one vector per channel: a blend picks each
// channel's elements from the vector holding them, a lane permutation puts
// them in pixel order. Interleaving runs the same steps backwards.
constexpr int kPickB_147 = 0x92;  // lanes 1, 4, 7
constexpr int kPick_25 = 0x24;    // lanes 2, 5
constexpr int kPick_036 = 0x49;   // lanes 0, 3, 6

inline void deinterleave(__m256 a, __m256 b, __m256 c, __m256& r, __m256& g, __m256& bl) {
    const __m256 xr = _mm256_blend_ps(_mm256_blend_ps(a, b, kPickB_147), c, kPick_25);
    const __m256 xg = _mm256_blend_ps(_mm256_blend_ps(a, b, kPick_25), c, kPick_036);
    const __m256 xb = _mm256_blend_ps(_mm256_blend_ps(a, b, kPick_036), c, kPickB_147);
    r = _mm256_permutevar8x32_ps(xr, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    g = _mm256_permutevar8x32_ps(xg, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
    bl = _mm256_permutevar8x32_ps(xb, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

inline void interleave(__m256 r, __m256 g, __m256 bl, __m256& a, __m256& b, __m256& c) {
    const __m256 xr = _mm256_permutevar8x32_ps(r, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    const __m256 xg = _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
    const __m256 xb = _mm256_permutevar8x32_ps(bl, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    a = _mm256_blend_ps(_mm256_blend_ps(xr, xg, kPickB_147), xb, kPick_25);
    b = _mm256_blend_ps(_mm256_blend_ps(xr, xg, kPick_25), xb, kPick_036);
    c = _mm256_blend_ps(_mm256_blend_ps(xr, xg, kPick_036), xb, kPickB_147);
}

inline __m256 bitsToFloat(__m256i v) { return _mm256_castsi256_ps(v); }
inline __m256i floatToBits(__m256 v) { return _mm256_castps_si256(v); }

// Eight 32-bit values of 0..255 to eight bytes, of 0..65535 to eight
// 16-bit samples.
inline __m128i narrowTo16(__m256i v) {
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}
inline __m128i narrowTo8(__m256i v) {
    const __m128i w = narrowTo16(v);
    return _mm_packus_epi16(w, w);
}

struct Simd {
    static constexpr int N = 8;
    using F = __m256;
    using I = __m256i;
    using M = __m256;

    static F set1(float v) { return _mm256_set1_ps(v); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static M gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static M lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static M neq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static M orMask(M a, M b) { return _mm256_or_ps(a, b); }
    static F select(M m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
    static I truncate(F v) { return _mm256_cvttps_epi32(v); }
    static F toFloat(I v) { return _mm256_cvtepi32_ps(v); }

    // Entries idx and idx + 1 read together as one 64-bit element: lanes
    // 0, 1, 4, 5 in one gather and 2, 3, 6, 7 in the other, so that
    // splitting the pairs within each 128-bit half gives pixel order.
    static void gatherPair(const float* table, I idx, F& lo, F& hi) {
        const __m256i order = _mm256_permutevar8x32_epi32(idx, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
        const long long* base = reinterpret_cast<const long long*>(table);
        const __m256 p0 = bitsToFloat(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(order), 4));
        const __m256 p1 = bitsToFloat(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(order, 1), 4));
        lo = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
        hi = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
    }

    static __m256 bytesToFloat(const unsigned char* p) {
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static __m256 wordsToFloat(const unsigned char* p) {
        return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    }

    static void loadRgb8(const unsigned char* p, F& r, F& g, F& b) {
        deinterleave(bytesToFloat(p), bytesToFloat(p + 8), bytesToFloat(p + 16), r, g, b);
    }
    static void storeRgb8(unsigned char* p, I r, I g, I b) {
        __m256 a0, a1, a2;
        interleave(bitsToFloat(r), bitsToFloat(g), bitsToFloat(b), a0, a1, a2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), narrowTo8(floatToBits(a0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 8), narrowTo8(floatToBits(a1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), narrowTo8(floatToBits(a2)));
    }
    static void loadRgb16(const unsigned char* p, F& r, F& g, F& b) {
        deinterleave(wordsToFloat(p), wordsToFloat(p + 16), wordsToFloat(p + 32), r, g, b);
    }
    static void storeRgb16(unsigned char* p, I r, I g, I b) {
        __m256 a0, a1, a2;
        interleave(bitsToFloat(r), bitsToFloat(g), bitsToFloat(b), a0, a1, a2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), narrowTo16(floatToBits(a0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), narrowTo16(floatToBits(a1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), narrowTo16(floatToBits(a2)));
    }
    static void loadRgb32(const unsigned char* p, F& r, F& g, F& b) {
        const float* f = reinterpret_cast<const float*>(p);
        deinterleave(_mm256_loadu_ps(f), _mm256_loadu_ps(f + 8), _mm256_loadu_ps(f + 16), r, g, b);
    }
    static void storeRgb32(unsigned char* p, F r, F g, F b) {
        __m256 a0, a1, a2;
        interleave(r, g, b, a0, a1, a2);
        float* f = reinterpret_cast<float*>(p);
        _mm256_storeu_ps(f, a0);
        _mm256_storeu_ps(f + 8, a1);
        _mm256_storeu_ps(f + 16, a2);
    }

    static F loadGray8(const unsigned char* p) { return bytesToFloat(p); }
    static void storeGray8(unsigned char* p, I v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), narrowTo8(v));
    }
    static F loadGray16(const unsigned char* p) { return wordsToFloat(p); }
    static void storeGray16(unsigned char* p, I v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), narrowTo16(v));
    }
    static F loadGray32(const unsigned char* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
    static void storeGray32(unsigned char* p, F v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
};

}  // namespace

#include "enhance_rows_kernel.h"

const EnhanceRowFunctions* enhanceRowsAvx2Table() { return &kRowFunctions; }

#else

const EnhanceRowFunctions* enhanceRowsAvx2Table() { return nullptr; }

#endif

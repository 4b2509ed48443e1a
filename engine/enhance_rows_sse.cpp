// Row functions for any x86-64 processor: four pixels per step with SSE2.
// SSE2 has no gather and no byte shuffle, so table entries and samples move
// between memory and the vectors one by one; the arithmetic is vectorised.
#include "enhance_rows.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <emmintrin.h>

#include <cstdint>

namespace {

// Vector operations and row load/store helpers for four float lanes. Each load splits four pixels
// into per-channel vectors, and each store interleaves them back into the row.
struct Simd {
    static constexpr int N = 4;
    using F = __m128;
    using I = __m128i;
    using M = __m128;

    static F set1(float v) { return _mm_set1_ps(v); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static M gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static M lt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static M eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
    static M neq(F a, F b) { return _mm_cmpneq_ps(a, b); }
    static M orMask(M a, M b) { return _mm_or_ps(a, b); }
    // Without a blend instruction in SSE2, select is built from and, andnot and or. Each lane of m
    // must be all ones or all zeros, as the compare results are.
    static F select(M m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    // Truncates toward zero; a lane outside the int32 range becomes INT32_MIN.
    static I truncate(F v) { return _mm_cvttps_epi32(v); }
    static F toFloat(I v) { return _mm_cvtepi32_ps(v); }

    // Reads table[i] and table[i + 1] for each lane, the two entries of one interpolation step.
    // Every index must therefore be below the table's last entry.
    static void gatherPair(const float* table, I idx, F& lo, F& hi) {
        alignas(16) int32_t i[4];
        // The aligned store is valid only because i is declared alignas(16).
        _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
        lo = _mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
        hi = _mm_setr_ps(table[i[0] + 1], table[i[1] + 1], table[i[2] + 1], table[i[3] + 1]);
    }

    static void storeInts(I v, int32_t (&out)[4]) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    }

    // Pixel k's channels are at bytes 3k, 3k + 1 and 3k + 2. This reads 12 bytes, so four whole
    // pixels must remain in the row.
    static void loadRgb8(const unsigned char* p, F& r, F& g, F& b) {
        r = _mm_setr_ps(float(p[0]), float(p[3]), float(p[6]), float(p[9]));
        g = _mm_setr_ps(float(p[1]), float(p[4]), float(p[7]), float(p[10]));
        b = _mm_setr_ps(float(p[2]), float(p[5]), float(p[8]), float(p[11]));
    }
    // Each lane is narrowed by conversion to uint8_t, so a value outside 0..255 keeps only its low
    // 8 bits.
    static void storeRgb8(unsigned char* p, I r, I g, I b) {
        int32_t cr[4], cg[4], cb[4];
        storeInts(r, cr);
        storeInts(g, cg);
        storeInts(b, cb);
        for (int k = 0; k < 4; ++k) {
            p[3 * k] = uint8_t(cr[k]);
            p[3 * k + 1] = uint8_t(cg[k]);
            p[3 * k + 2] = uint8_t(cb[k]);
        }
    }

    // Sample k is at byte offset 2k. Copying it means the row needs no 2-byte alignment; the value
    // is read in host byte order.
    static uint16_t sample16(const unsigned char* p, int k) {
        uint16_t v;
        __builtin_memcpy(&v, p + 2 * k, 2);
        return v;
    }
    static void loadRgb16(const unsigned char* p, F& r, F& g, F& b) {
        r = _mm_setr_ps(float(sample16(p, 0)), float(sample16(p, 3)), float(sample16(p, 6)), float(sample16(p, 9)));
        g = _mm_setr_ps(float(sample16(p, 1)), float(sample16(p, 4)), float(sample16(p, 7)), float(sample16(p, 10)));
        b = _mm_setr_ps(float(sample16(p, 2)), float(sample16(p, 5)), float(sample16(p, 8)), float(sample16(p, 11)));
    }
    static void storeRgb16(unsigned char* p, I r, I g, I b) {
        int32_t c[3][4];
        storeInts(r, c[0]);
        storeInts(g, c[1]);
        storeInts(b, c[2]);
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < 3; ++ch) {
                const uint16_t v = uint16_t(c[ch][k]);
                __builtin_memcpy(p + 2 * (3 * k + ch), &v, 2);
            }
    }

    // One unaligned copy of twelve floats (48 bytes), then split into lanes: pixel k goes to lane
    // k.
    static void loadRgb32(const unsigned char* p, F& r, F& g, F& b) {
        float v[12];
        __builtin_memcpy(v, p, sizeof v);
        r = _mm_setr_ps(v[0], v[3], v[6], v[9]);
        g = _mm_setr_ps(v[1], v[4], v[7], v[10]);
        b = _mm_setr_ps(v[2], v[5], v[8], v[11]);
    }
    // Transposes the lanes back into R, G, B order per pixel in a local buffer, then writes all 48
    // bytes with one copy.
    static void storeRgb32(unsigned char* p, F r, F g, F b) {
        float c[3][4];
        _mm_storeu_ps(c[0], r);
        _mm_storeu_ps(c[1], g);
        _mm_storeu_ps(c[2], b);
        float v[12];
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < 3; ++ch) v[3 * k + ch] = c[ch][k];
        __builtin_memcpy(p, v, sizeof v);
    }

    static F loadGray8(const unsigned char* p) {
        return _mm_setr_ps(float(p[0]), float(p[1]), float(p[2]), float(p[3]));
    }
    static void storeGray8(unsigned char* p, I v) {
        int32_t c[4];
        storeInts(v, c);
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(c[k]);
    }
    static F loadGray16(const unsigned char* p) {
        return _mm_setr_ps(float(sample16(p, 0)), float(sample16(p, 1)), float(sample16(p, 2)),
                           float(sample16(p, 3)));
    }
    // Each lane is narrowed to uint16_t, so a value outside 0..65535 keeps only its low 16 bits.
    static void storeGray16(unsigned char* p, I v) {
        int32_t c[4];
        storeInts(v, c);
        for (int k = 0; k < 4; ++k) {
            const uint16_t s = uint16_t(c[k]);
            __builtin_memcpy(p + 2 * k, &s, 2);
        }
    }
    // Float gray needs no conversion: four samples move with one unaligned load or store.
    static F loadGray32(const unsigned char* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
    static void storeGray32(unsigned char* p, F v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
};

}  // namespace

#include "enhance_rows_kernel.h"

// SSE2 is part of every x86-64 processor, so this table is returned on all such builds.
const EnhanceRowFunctions* enhanceRowsBaselineTable() { return &kRowFunctions; }

#else

// On other architectures there is no baseline table; a null result means none is available.
const EnhanceRowFunctions* enhanceRowsBaselineTable() { return nullptr; }

#endif

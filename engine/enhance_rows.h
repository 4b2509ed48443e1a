// Whole rows of pixels through the engine, with the same bits as the
// per-pixel functions of enhance_pixel.h. The per-pixel functions stay the
// reference (level "scalar"); the vector levels process several pixels per
// step with the same operations in the same order and precision.
//
// Every row function reads the engine's derived state (the coefficients of
// internal_params.h and the three tables of color_luts.h) at the start of
// the call and writes nothing but the destination samples, so different
// threads may process different rows at the same time.
//
// Sample pointers need no alignment. Source and destination are either the
// same address (in place) or do not overlap.
#pragma once

#include <cstddef>

enum class SimdLevel { scalar = 0, baseline = 1, avx2 = 2, avx512 = 3 };

struct EnhanceRowFunctions {
    // Three interleaved channels per pixel (3, 6 or 12 bytes): 8-bit 0..255,
    // the host's 16-bit 0..32768, or 32-bit float linear light.
    void (*rgb8)(const void* src, void* dst, size_t pixels);
    void (*rgb16)(const void* src, void* dst, size_t pixels);
    void (*rgb32)(const void* src, void* dst, size_t pixels);
    // One sample per pixel, adjusted as the grey (v, v, v); the first
    // channel's result is kept.
    void (*gray8)(const void* src, void* dst, size_t pixels);
    void (*gray16)(const void* src, void* dst, size_t pixels);
    void (*gray32)(const void* src, void* dst, size_t pixels);
    // Three separate 8-bit planes, as the preview keeps its buffers.
    void (*planar8)(const unsigned char* const src[3], unsigned char* const dst[3], size_t pixels);
};

// The functions of the level in force. The level is the best this
// processor supports, unless the environment variable QUILLANTRIX_SIMD
// (scalar, baseline, avx2 or avx512) names a lower one or setSimdLevel
// chose one.
const EnhanceRowFunctions& enhanceRowFunctions();
SimdLevel activeSimdLevel();

// The highest level this build and this processor support.
SimdLevel bestSimdLevel();
bool simdLevelSupported(SimdLevel level);

// Puts a supported level in force and returns true; an unsupported level
// changes nothing and returns false. Not to be called while rows are being
// processed.
bool setSimdLevel(SimdLevel level);

// The functions of one level, or null when the level is not supported.
const EnhanceRowFunctions* enhanceRowFunctionsFor(SimdLevel level);

// "scalar", "baseline", "avx2", "avx512".
const char* simdLevelName(SimdLevel level);
// Parses a level name (case as above); false for anything else.
bool parseSimdLevel(const char* name, SimdLevel& level);

// The row functions of each level, each defined in its own source file.
// The vector tables are null on a build without them.
extern const EnhanceRowFunctions enhanceRowsScalar;
const EnhanceRowFunctions* enhanceRowsBaselineTable();
const EnhanceRowFunctions* enhanceRowsAvx2Table();
const EnhanceRowFunctions* enhanceRowsAvx512Table();

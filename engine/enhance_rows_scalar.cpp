// The reference row functions: one pixel at a time through the per-pixel
// functions. Samples are copied in and out so that a row may start at any
// byte address.
#include <cstring>

#include "enhance_pixel.h"
#include "enhance_rows.h"

namespace {

// Walks the row three samples per pixel. memcpy through a local array lets src and dst sit at any
// byte address. Each pixel is read whole before it is written, so dst may be the same buffer as
// src.
template <class Sample, void (*Enhance)(Sample&, Sample&, Sample&)>
void ScalarRgbRow(const void* src, void* dst, size_t pixels) {
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i < pixels; ++i, s += 3 * sizeof(Sample), d += 3 * sizeof(Sample)) {
        Sample c[3];
        std::memcpy(c, s, sizeof c);
        Enhance(c[0], c[1], c[2]);
        std::memcpy(d, c, sizeof c);
    }
}

template <class Sample, void (*Enhance)(Sample&, Sample&, Sample&)>
void ScalarGrayRow(const void* src, void* dst, size_t pixels) {
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i < pixels; ++i, s += sizeof(Sample), d += sizeof(Sample)) {
        Sample v;
        std::memcpy(&v, s, sizeof v);
        // Gray runs through the colour function with r = g = b. Only the first channel is written
        // back, so whatever the function does to g and b is discarded.
        Sample g = v;
        Sample b = v;
        Enhance(v, g, b);
        std::memcpy(d, &v, sizeof v);
    }
}

// Three 8-bit planes indexed by pixel; byte samples need no copying.
void ScalarPlanarRow(const unsigned char* const src[3], unsigned char* const dst[3], size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char r = src[0][i], g = src[1][i], b = src[2][i];
        enhancePixelUint8(r, g, b);
        dst[0][i] = r;
        dst[1][i] = g;
        dst[2][i] = b;
    }
}

}  // namespace

// Aggregate initialisation is positional, so these entries must follow the field order of
// EnhanceRowFunctions.
const EnhanceRowFunctions enhanceRowsScalar = {
    ScalarRgbRow<unsigned char, enhancePixelUint8>,
    ScalarRgbRow<unsigned short, enhancePixelUint16>,
    ScalarRgbRow<float, enhancePixelFloat>,
    ScalarGrayRow<unsigned char, enhancePixelUint8>,
    ScalarGrayRow<unsigned short, enhancePixelUint16>,
    ScalarGrayRow<float, enhancePixelFloat>,
    ScalarPlanarRow,
};

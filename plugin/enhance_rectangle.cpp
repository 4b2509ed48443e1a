#include "enhance_rectangle.h"

#include <cstring>

#include "../engine/enhance_pixel.h"

namespace {

// Row starts are always computed in bytes, so a row byte count that is not
// a multiple of the sample size still lands on each row's own start.
inline unsigned char* RowStart(void* data, int32_t rowBytes, int32_t row) {
    return static_cast<unsigned char*>(data) + int64_t(row) * rowBytes;
}

void EnhanceRows8(void* data, int32_t rowBytes, int32_t rows, int32_t cols) {
    for (int32_t y = 0; y < rows; ++y) {
        unsigned char* p = RowStart(data, rowBytes, y);
        const int32_t steps = cols / 4;
        for (int32_t i = 0; i < steps; ++i, p += 12) {
            enhancePixelUint8(p[0], p[1], p[2]);
            enhancePixelUint8(p[3], p[4], p[5]);
            enhancePixelUint8(p[6], p[7], p[8]);
            enhancePixelUint8(p[9], p[10], p[11]);
        }
        for (int32_t i = 0; i < cols % 4; ++i, p += 3) enhancePixelUint8(p[0], p[1], p[2]);
    }
}

// Deep samples are read in place when the row starts on a sample
// boundary; a row that does not (an odd row byte count) goes through
// aligned copies, so every row still starts at its own byte offset.
template <class Sample, void (*Enhance)(Sample&, Sample&, Sample&)>
void EnhanceDeepRows(void* data, int32_t rowBytes, int32_t rows, int32_t cols) {
    for (int32_t y = 0; y < rows; ++y) {
        unsigned char* row = RowStart(data, rowBytes, y);
        if (reinterpret_cast<uintptr_t>(row) % alignof(Sample) == 0) {
            Sample* p = reinterpret_cast<Sample*>(row);
            for (int32_t x = 0; x < cols; ++x, p += 3) Enhance(p[0], p[1], p[2]);
            continue;
        }
        for (int32_t x = 0; x < cols; ++x) {
            Sample s[3];
            std::memcpy(s, row + size_t(x) * sizeof s, sizeof s);
            Enhance(s[0], s[1], s[2]);
            std::memcpy(row + size_t(x) * sizeof s, s, sizeof s);
        }
    }
}

// One plane: the sample is plane 0, two throwaway copies stand in for
// planes 1 and 2, and only plane 0's result is kept.
template <class Sample, void (*Enhance)(Sample&, Sample&, Sample&)>
void EnhanceSingleRows(void* data, int32_t rowBytes, int32_t rows, int32_t cols) {
    for (int32_t y = 0; y < rows; ++y) {
        unsigned char* row = RowStart(data, rowBytes, y);
        for (int32_t x = 0; x < cols; ++x) {
            Sample v;
            std::memcpy(&v, row + size_t(x) * sizeof v, sizeof v);
            Sample g = v;
            Sample b = v;
            Enhance(v, g, b);
            std::memcpy(row + size_t(x) * sizeof v, &v, sizeof v);
        }
    }
}

}  // namespace

void enhanceRectangle(void* data, int32_t rowBytes, const void*, int32_t, VRect rect,
                      int16_t depth) {
    const int32_t rows = rect.bottom - rect.top;
    const int32_t cols = rect.right - rect.left;
    if (data == nullptr || rows <= 0 || cols <= 0) return;
    switch (depth) {
        case 8: EnhanceRows8(data, rowBytes, rows, cols); break;
        case 16: EnhanceDeepRows<unsigned short, enhancePixelUint16>(data, rowBytes, rows, cols); break;
        case 32: EnhanceDeepRows<float, enhancePixelFloat>(data, rowBytes, rows, cols); break;
        default: break;
    }
}

void enhanceRectangle_SinglePlane(void* data, int32_t rowBytes, const void*, int32_t, VRect rect,
                                  int16_t depth) {
    const int32_t rows = rect.bottom - rect.top;
    const int32_t cols = rect.right - rect.left;
    if (data == nullptr || rows <= 0 || cols <= 0) return;
    switch (depth) {
        case 8: EnhanceSingleRows<unsigned char, enhancePixelUint8>(data, rowBytes, rows, cols); break;
        case 16: EnhanceSingleRows<unsigned short, enhancePixelUint16>(data, rowBytes, rows, cols); break;
        case 32: EnhanceSingleRows<float, enhancePixelFloat>(data, rowBytes, rows, cols); break;
        default: break;
    }
}

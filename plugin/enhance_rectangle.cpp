// The rectangle walk: every row of the rectangle through the engine's row
// function for its depth and layout, the rows shared between the host's
// thread and the run's worker threads in chunks of whole rows. Each thread
// writes only its own rows.
#include "enhance_rectangle.h"

#include "../engine/enhance_rows.h"
#include "enhance_workers.h"

namespace {

typedef void (*RowFn)(const void* src, void* dst, size_t pixels);

// Rows are handed out in chunks of about this many pixels: large enough
// that claiming a chunk costs nothing next to it, small enough that the
// threads of a 256 x 256 tile finish together.
constexpr int64_t kChunkPixels = 4096;

struct RowWalk {
    RowFn fn;
    unsigned char* data;
    int32_t rowBytes;
    size_t cols;
    size_t pixelBytes;
};

// Row starts are always computed in bytes, so a row byte count that is not
// a multiple of the sample size still lands on each row's own start; the
// row functions read and write samples at any byte address.
void EnhanceRowRange(void* context, int32_t first, int32_t last) {
    const RowWalk& walk = *static_cast<const RowWalk*>(context);
    const size_t bytes = walk.cols * walk.pixelBytes;
    for (int32_t y = first; y < last; ++y) {
        unsigned char* row = walk.data + int64_t(y) * walk.rowBytes;
        if (y + 1 < last) {
            const unsigned char* next = row + walk.rowBytes;
            for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(next + b, 1);
        }
        walk.fn(row, row, walk.cols);
    }
}

void WalkRows(RowFn fn, size_t pixelBytes, void* data, int32_t rowBytes, VRect rect) {
    const int32_t rows = rect.bottom - rect.top;
    const int32_t cols = rect.right - rect.left;
    if (fn == nullptr || data == nullptr || rows <= 0 || cols <= 0) return;
    RowWalk walk{fn, static_cast<unsigned char*>(data), rowBytes, size_t(cols), pixelBytes};
    int64_t grain = kChunkPixels / cols;
    if (grain < 1) grain = 1;
    runEnhanceWork(EnhanceRowRange, &walk, rows, int32_t(grain > rows ? rows : grain));
}

}  // namespace

void enhanceRectangle(void* data, int32_t rowBytes, const void*, int32_t, VRect rect,
                      int16_t depth) {
    const EnhanceRowFunctions& f = enhanceRowFunctions();
    switch (depth) {
        case 8: WalkRows(f.rgb8, 3, data, rowBytes, rect); break;
        case 16: WalkRows(f.rgb16, 6, data, rowBytes, rect); break;
        case 32: WalkRows(f.rgb32, 12, data, rowBytes, rect); break;
        default: break;
    }
}

void enhanceRectangle_SinglePlane(void* data, int32_t rowBytes, const void*, int32_t, VRect rect,
                                  int16_t depth) {
    const EnhanceRowFunctions& f = enhanceRowFunctions();
    switch (depth) {
        case 8: WalkRows(f.gray8, 1, data, rowBytes, rect); break;
        case 16: WalkRows(f.gray16, 2, data, rowBytes, rect); break;
        case 32: WalkRows(f.gray32, 4, data, rowBytes, rect); break;
        default: break;
    }
}

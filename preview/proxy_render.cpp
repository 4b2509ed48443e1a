#include "proxy_render.h"

#include <algorithm>
#include <cstring>

#include "../engine/color_luts.h"
#include "../engine/enhance_pixel.h"
#include "../engine/enhance_rows.h"
#include "../plugin/enhance_workers.h"
#include "proxy_buffers.h"

namespace {

// One recompute of rows [top, bottom), columns [left, right) of the
// preview's planes, shared out by rows.
struct RegionWork {
    const unsigned char* src;
    unsigned char* dst;
    int32_t top;
    int32_t left;
    int32_t right;
    int16_t planes;
    size_t planeSize;
    size_t width;
    proxyPixelFn pixelFn;
    const EnhanceRowFunctions* rows;  // the engine's row functions, or null
};

void EnhanceRegionRows(const RegionWork& w, int32_t firstRow, int32_t lastRow) {
    const size_t count = size_t(w.right - w.left);
    // Rows of the whole width follow each other directly: one run.
    const bool oneRun = w.left == 0 && size_t(w.right) == w.width;
    const int32_t runs = oneRun ? 1 : lastRow - firstRow;
    const size_t runLength = oneRun ? size_t(lastRow - firstRow) * w.width : count;
    for (int32_t r = 0; r < runs; ++r) {
        const size_t first = size_t(w.top + firstRow + r) * w.width + size_t(w.left);
        if (w.planes == 1) {
            const unsigned char* s = w.src + first;
            unsigned char* d = w.dst + first;
            if (w.rows != nullptr) {
                w.rows->gray8(s, d, runLength);
                continue;
            }
            for (size_t i = 0; i < runLength; ++i) {
                unsigned char grey = s[i];
                unsigned char g = grey, b = grey;
                w.pixelFn(grey, g, b);
                d[i] = grey;
            }
        } else if (w.planes >= 3) {
            const size_t planeSize = w.planeSize;
            const unsigned char* const s[3] = {w.src + first, w.src + planeSize + first,
                                               w.src + 2 * planeSize + first};
            unsigned char* const d[3] = {w.dst + first, w.dst + planeSize + first, w.dst + 2 * planeSize + first};
            if (w.rows != nullptr) {
                w.rows->planar8(s, d, runLength);
            } else {
                for (size_t i = 0; i < runLength; ++i) {
                    d[0][i] = s[0][i];
                    d[1][i] = s[1][i];
                    d[2][i] = s[2][i];
                    w.pixelFn(d[0][i], d[1][i], d[2][i]);
                }
            }
            // Colour planes beyond the third (black ink) are shown as they are.
            for (int16_t p = 3; p < w.planes; ++p)
                std::memcpy(w.dst + size_t(p) * planeSize + first, w.src + size_t(p) * planeSize + first,
                            runLength);
        }
    }
}

void EnhanceRegionWork(void* context, int32_t first, int32_t last) {
    EnhanceRegionRows(*static_cast<const RegionWork*>(context), first, last);
}

// Rows in a shared piece of work: enough pixels that handing it out costs
// little beside it.
constexpr int32_t kPixelsPerChunk = 16384;

}  // namespace

void enhanceProxyRegion(const unsigned char* src, unsigned char* dst, int32_t top, int32_t bottom,
                        int32_t left, int32_t right, proxyPixelFn pixelFn) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, pData.proxyHeight);
    right = std::min(right, pData.proxyWidth);
    if (src == nullptr || dst == nullptr || pixelFn == nullptr || top >= bottom || left >= right)
        return;
    // The pixel function reads the colour-space tables.
    if (!colorspaceLUTsPresent()) return;
    RegionWork work;
    work.src = src;
    work.dst = dst;
    work.top = top;
    work.left = left;
    work.right = right;
    work.planes = proxyColourPlanes();
    work.planeSize = size_t(pData.planeSize);
    work.width = size_t(pData.proxyWidth);
    work.pixelFn = pixelFn;
    // The engine's own pixel function runs whole rows at a time through its
    // row functions, which give the same bits, on the workers when there
    // are any; any other goes pixel by pixel on this thread.
    work.rows = pixelFn == enhancePixelUint8 ? &enhanceRowFunctions() : nullptr;
    const int32_t rows = bottom - top;
    if (work.rows == nullptr) {
        EnhanceRegionRows(work, 0, rows);
        return;
    }
    const int32_t grain = std::max<int32_t>(1, kPixelsPerChunk / (right - left));
    runEnhanceWork(EnhanceRegionWork, &work, rows, std::min(grain, rows));
}

void updateModifiedProxyBuffer(proxyPixelFn pixelFn, proxyPrepareFn prepareFn) {
    if (pData.origBuffer == nullptr || pData.modBuffer == nullptr) return;
    if (prepareFn != nullptr) prepareFn();
    enhanceProxyRegion(pData.origBuffer, pData.modBuffer, 0, pData.proxyHeight, 0, pData.proxyWidth,
                       pixelFn);
}

void bufferToBufferEnhance(unsigned char* src, unsigned char* dst, int32_t movedH, int32_t movedV,
                           proxyPixelFn pixelFn) {
    const int32_t width = pData.proxyWidth, height = pData.proxyHeight;
    if (movedV >= height || movedV <= -height || movedH >= width || movedH <= -width) {
        enhanceProxyRegion(src, dst, 0, height, 0, width, pixelFn);
        return;
    }
    // Rows that came into view, across the whole width.
    int32_t keptTop = 0, keptBottom = height;
    if (movedV > 0) {
        keptBottom = height - movedV;
        enhanceProxyRegion(src, dst, keptBottom, height, 0, width, pixelFn);
    } else if (movedV < 0) {
        keptTop = -movedV;
        enhanceProxyRegion(src, dst, 0, keptTop, 0, width, pixelFn);
    }
    // Columns that came into view, within the rows that were kept.
    if (movedH > 0)
        enhanceProxyRegion(src, dst, keptTop, keptBottom, width - movedH, width, pixelFn);
    else if (movedH < 0)
        enhanceProxyRegion(src, dst, keptTop, keptBottom, 0, -movedH, pixelFn);
}

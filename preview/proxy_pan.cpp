#include "proxy_pan.h"

#include <algorithm>
#include <cstring>

#include "../plugin/host_result_codes.h"
#include "../plugin/plugin_globals.h"
#include "proxy_buffers.h"
#include "proxy_geometry.h"

namespace {

int32_t saturatingAdd(int32_t a, int64_t b) {
    return int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(a) + b, INT32_MIN), INT32_MAX));
}

// Copies the part of the old adjusted copy that stays in view to its new
// place in fresh: old (y, x) goes to (y - movedV, x - movedH).
void moveVisiblePart(const unsigned char* old, unsigned char* fresh, int32_t movedH, int32_t movedV) {
    const int32_t width = pData.proxyWidth, height = pData.proxyHeight;
    if (movedV >= height || movedV <= -height || movedH >= width || movedH <= -width) return;
    const int32_t firstRow = std::max(movedV, 0), lastRow = height - 1 + std::min(movedV, 0);
    const int32_t firstCol = std::max(movedH, 0), lastCol = width - 1 + std::min(movedH, 0);
    const size_t count = size_t(lastCol - firstCol + 1);
    for (int16_t p = 0; p < proxyColourPlanes(); ++p) {
        const size_t plane = size_t(p) * size_t(pData.planeSize);
        for (int32_t y = firstRow; y <= lastRow; ++y)
            std::memcpy(fresh + plane + size_t(y - movedV) * size_t(width) + size_t(firstCol - movedH),
                        old + plane + size_t(y) * size_t(width) + size_t(firstCol), count);
    }
}

}  // namespace

void proxySlide(int32_t dh, int32_t dv, proxyPixelFn pixelFn) {
    if (pData.zoomLevel <= 0) return;
    const int32_t oldH = pData.offsetH, oldV = pData.offsetV;
    pData.offsetH = saturatingAdd(pData.offsetH, dh);
    pData.offsetV = saturatingAdd(pData.offsetV, dv);
    clampZoomedProxyOffsets();
    const int64_t movedH64 = int64_t(pData.offsetH) - oldH;
    const int64_t movedV64 = int64_t(pData.offsetV) - oldV;
    if (movedH64 == 0 && movedV64 == 0) return;
    // Offsets that came in out of range may move by more than 32 bits can
    // hold; any such move replaces the whole view.
    const int32_t movedH = int32_t(std::max<int64_t>(std::min<int64_t>(movedH64, INT32_MAX), -INT32_MAX));
    const int32_t movedV = int32_t(std::max<int64_t>(std::min<int64_t>(movedV64, INT32_MAX), -INT32_MAX));

    BufferID freshID = 0;
    unsigned char* fresh = nullptr;
    allocateProxyBuffer(freshID, fresh);
    if (fresh != nullptr && pData.modBuffer != nullptr)
        moveVisiblePart(pData.modBuffer, fresh, movedH, movedV);

    *gResult = gFilterRecord->advanceState();
    if (*gResult == noErr) resampleToScProxy(pData.origBuffer, pData.proxyWidth, pData.proxyHeight);
    if (*gResult != noErr) {
        // The old adjusted copy stays in use.
        releaseProxyBuffer(freshID, fresh);
        return;
    }

    if (fresh != nullptr) {
        bufferToBufferEnhance(pData.origBuffer, fresh, movedH, movedV, pixelFn);
        releaseProxyBuffer(pData.modBufferID, pData.modBuffer);
        pData.modBufferID = freshID;
        pData.modBuffer = fresh;
    } else {
        // No second buffer to be had: the adjusted copy is recomputed in
        // place, all of it.
        bufferToBufferEnhance(pData.origBuffer, pData.modBuffer, pData.proxyWidth, pData.proxyHeight,
                              pixelFn);
    }
    translatePointForZoom(pData.zoomLevel, 1, VPoint{pData.offsetV, pData.offsetH}, pData.focalPoint);
}

void processProxyDrag(VPoint now, VPoint& last, proxyPixelFn pixelFn) {
    const int64_t dh = int64_t(last.h) - now.h, dv = int64_t(last.v) - now.v;
    proxySlide(int32_t(std::max<int64_t>(std::min<int64_t>(dh, INT32_MAX), INT32_MIN)),
               int32_t(std::max<int64_t>(std::min<int64_t>(dv, INT32_MAX), INT32_MIN)), pixelFn);
    last = now;
}

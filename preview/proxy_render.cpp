#include "proxy_render.h"

#include <algorithm>
#include <cstring>

#include "../engine/color_luts.h"
#include "../engine/enhance_pixel.h"
#include "../engine/enhance_rows.h"
#include "proxy_buffers.h"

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
    const int16_t planes = proxyColourPlanes();
    const size_t planeSize = size_t(pData.planeSize);
    const size_t width = size_t(pData.proxyWidth);
    const size_t count = size_t(right - left);
    // The engine's own pixel function runs whole rows at a time through its
    // row functions, which give the same bits; any other goes pixel by pixel.
    const EnhanceRowFunctions* rows = pixelFn == enhancePixelUint8 ? &enhanceRowFunctions() : nullptr;
    // Rows of the whole width follow each other directly: one run.
    const bool oneRun = left == 0 && size_t(right) == width;
    const int32_t runs = oneRun ? 1 : bottom - top;
    const size_t runLength = oneRun ? size_t(bottom - top) * width : count;
    for (int32_t r = 0; r < runs; ++r) {
        const size_t first = size_t(top + r) * width + size_t(left);
        if (planes == 1) {
            const unsigned char* s = src + first;
            unsigned char* d = dst + first;
            if (rows != nullptr) {
                rows->gray8(s, d, runLength);
                continue;
            }
            for (size_t i = 0; i < runLength; ++i) {
                unsigned char grey = s[i];
                unsigned char g = grey, b = grey;
                pixelFn(grey, g, b);
                d[i] = grey;
            }
        } else if (planes >= 3) {
            const unsigned char* const s[3] = {src + first, src + planeSize + first, src + 2 * planeSize + first};
            unsigned char* const d[3] = {dst + first, dst + planeSize + first, dst + 2 * planeSize + first};
            if (rows != nullptr) {
                rows->planar8(s, d, runLength);
            } else {
                for (size_t i = 0; i < runLength; ++i) {
                    d[0][i] = s[0][i];
                    d[1][i] = s[1][i];
                    d[2][i] = s[2][i];
                    pixelFn(d[0][i], d[1][i], d[2][i]);
                }
            }
            // Colour planes beyond the third (black ink) are shown as they are.
            for (int16_t p = 3; p < planes; ++p)
                std::memcpy(dst + size_t(p) * planeSize + first, src + size_t(p) * planeSize + first, runLength);
        }
    }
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

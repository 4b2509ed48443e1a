/*
 * Turns the preview buffers into drawing. proxyRefresh recomputes the adjusted copy with the
 * engine, and proxyPixelMap describes whichever buffer is shown as a planar 8-bit pixel map.
 * placeProxyInArea centres or crops that map in the allotted area, and drawProxyPlaced or
 * paintProxyCentred hand it to the host's displayPixels. Two global flags choose which buffer is
 * shown and whether updates are drawn at all.
 */
#include "proxy_display.h"

#include "../engine/enhance_pixel.h"
#include "../engine/internal_params.h"
#include "../hostutil/property_suite_holder.h"
#include "../plugin/host_result_codes.h"
#include "../plugin/image_modes.h"
#include "../plugin/plugin_globals.h"
#include "proxy_render.h"

bool showOriginalMode = false;
#ifdef _WIN32
bool allowProxyUpdate = false;  // until the first dialog has been set up
#else
bool allowProxyUpdate = true;
#endif

namespace {

const VRect kNoRect = {0, 0, 0, 0};

constexpr int32_t kWatchSuspended = 999;

VRect makeRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    // Degenerate bands become kNoRect, so a direction in which the area exactly fits the preview
    // yields empty bands.
    if (top >= bottom || left >= right) return kNoRect;
    return VRect{top, left, bottom, right};
}

}  // namespace

bool proxyRefresh(bool recompute) {
    if (gResult == nullptr || *gResult != noErr) return false;
    // In original mode the adjusted copy is not shown, so recomputing it is skipped.
    if (recompute && !showOriginalMode) updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
    return true;
}

void UpdateProxyItem(const VRect& area, void* platformContext, bool recompute) {
    if (!allowProxyUpdate) return;
    if (proxyRefresh(recompute)) ShowOutputBuffer2(area, platformContext);
}

bool proxyPixelMap(PSPixelMap& map) {
    unsigned char* shown = showOriginalMode ? pData.origBuffer : pData.modBuffer;
    if (shown == nullptr) return false;
    map.version = 1;
    map.bounds = VRect{0, 0, pData.proxyHeight, pData.proxyWidth};
    map.imageMode = DisplayPixelsMode(gFilterRecord->imageMode);
    // rowBytes equals the width and planeBytes the plane size because the buffers hold packed
    // planes one after another, as resampleToScProxy writes them.
    map.rowBytes = pData.proxyWidth;
    map.colBytes = 1;
    map.planeBytes = pData.planeSize;
    map.baseAddr = shown;
    return true;
}

proxyPlacement placeProxyInArea(const VRect& area) {
    proxyPlacement p;
    const int32_t areaHeight = area.bottom - area.top, areaWidth = area.right - area.left;
    const int32_t height = pData.proxyHeight, width = pData.proxyWidth;
    p.srcRect = VRect{0, 0, height, width};
    p.bandAbove = p.bandBelow = p.bandLeft = p.bandRight = kNoRect;

    int32_t top = area.top, shownRows = height;
    if (areaHeight > height) {
        // Example: a 300-row area and a 200-row preview give top = area.top + 50, with a 50-row
        // band above and a 50-row band below.
        top = area.top + (areaHeight - height) / 2;
        p.bandAbove = makeRect(area.top, area.left, top, area.right);
        p.bandBelow = makeRect(top + height, area.left, area.bottom, area.right);
    } else if (areaHeight < height) {
        // Example: a 100-row area and a 200-row preview show preview rows 50 to 150.
        p.srcRect.top = (height - areaHeight) / 2;
        p.srcRect.bottom = p.srcRect.top + areaHeight;
        shownRows = areaHeight;
    }
    int32_t left = area.left;
    if (areaWidth > width) {
        left = area.left + (areaWidth - width) / 2;
        // Side bands span only the rows the preview occupies, so they do not overlap the bands
        // above and below.
        p.bandLeft = makeRect(top, area.left, top + shownRows, left);
        p.bandRight = makeRect(top, left + width, top + shownRows, area.right);
    } else if (areaWidth < width) {
        p.srcRect.left = (width - areaWidth) / 2;
        p.srcRect.right = p.srcRect.left + areaWidth;
    }
    p.dstRow = top;
    p.dstCol = left;
    return p;
}

void drawProxyPlaced(const proxyPlacement& placement, void* platformContext) {
    PSPixelMap map;
    if (!proxyPixelMap(map)) return;
    if (gFilterRecord->displayPixels != nullptr)
        gFilterRecord->displayPixels(&map, &placement.srcRect, placement.dstRow, placement.dstCol,
                                     platformContext);
    try {
        // This runs even when the host has no displayPixels and nothing was drawn.
        PISetWatchSuspension(kWatchSuspended);
    } catch (...) {
        // No property suite: the host keeps its cursor as it is.
    }
}

void ShowOutputBuffer2(const VRect& area, void* platformContext) {
    drawProxyPlaced(placeProxyInArea(area), platformContext);
}

VRect paintProxyCentred(const VRect& area, void* platformContext) {
    if (gResult == nullptr || *gResult != noErr) return kNoRect;
    PSPixelMap map;
    if (!proxyPixelMap(map) || gFilterRecord->displayPixels == nullptr) return kNoRect;
    // The sums are taken in 64 bits. Example: an area from 0 to 400 and a preview 300 pixels wide
    // give left = 50.
    const int32_t left = int32_t((int64_t(area.left) + area.right - pData.proxyWidth) / 2);
    const int32_t top = int32_t((int64_t(area.top) + area.bottom - pData.proxyHeight) / 2);
    const VRect dest = VRect{top, left, top + pData.proxyHeight, left + pData.proxyWidth};
    // The bounds become the destination rectangle, so passing dest as the source rectangle selects
    // the whole preview.
    map.bounds = dest;
    gFilterRecord->displayPixels(&map, &dest, dest.top, dest.left, platformContext);
    return dest;
}

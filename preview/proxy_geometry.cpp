// Geometry of the preview. Values that come from outside (a remembered
// level, offsets or focal point, an allotted area of any size, an empty
// filter rectangle) are all taken: sums and products are formed in 64
// bits and stored values are brought back into range, so nothing
// overflows or divides by zero; an empty area gives an empty preview.
#include "proxy_geometry.h"

#include <algorithm>
#include <cstdint>

#include "../plugin/image_modes.h"
#include "../plugin/plugin_globals.h"
#include "../plugin/rect_access.h"

namespace {

int32_t clampToInt32(int64_t v) {
    return int32_t(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

int64_t widthOf(const VRect& r) { return std::max<int64_t>(int64_t(r.right) - r.left, 0); }
int64_t heightOf(const VRect& r) { return std::max<int64_t>(int64_t(r.bottom) - r.top, 0); }

// Stores the preview's size; a size whose buffers could not be addressed
// in 32 bits is refused and the preview left empty.
void setProxySize(int64_t width, int64_t height) {
    width = std::max<int64_t>(width, 0);
    height = std::max<int64_t>(height, 0);
    const int64_t planes = std::max<int64_t>(
        {int64_t(gFilterRecord->planes), int64_t(CSPlanesFromMode(gFilterRecord->imageMode, 0)), 1});
    if (width * height * planes > INT32_MAX) width = height = 0;
    pData.proxyWidth = int32_t(width);
    pData.proxyHeight = int32_t(height);
    pData.planeSize = int32_t(width * height);
}

// Steps 3 to 6 of the zoomed geometry for a preview of the stored size at
// the current level: centre the window in the scaled rectangle, move it by
// the offsets, pull it back inside, and hand it to the host.
void placeZoomedWindow() {
    const int32_t level = pData.zoomLevel;
    gFilterRecord->inputRate = proxyInputRate(level);
    const VRect s = scaledFilterRectAt(level);
    const int64_t sw = widthOf(s), sh = heightOf(s);
    const int64_t sBottom = int64_t(s.top) + sh, sRight = int64_t(s.left) + sw;
    const int64_t pw = std::min<int64_t>(pData.proxyWidth, sw);
    const int64_t ph = std::min<int64_t>(pData.proxyHeight, sh);
    const int64_t cx = (sw - pw) / 2, cy = (sh - ph) / 2;

    int64_t offsetV = pData.offsetV, offsetH = pData.offsetH;
    const int64_t top = s.top + cy + offsetV, bottom = top + ph;
    const int64_t left = s.left + cx + offsetH, right = left + pw;
    if (top < s.top) offsetV += s.top - top;
    if (bottom > sBottom) offsetV -= bottom - sBottom;
    if (left < s.left) offsetH += s.left - left;
    if (right > sRight) offsetH -= right - sRight;
    pData.offsetV = clampToInt32(offsetV);
    pData.offsetH = clampToInt32(offsetH);

    VRect in;
    in.top = int32_t(s.top + cy + offsetV);
    in.left = int32_t(s.left + cx + offsetH);
    in.bottom = int32_t(in.top + ph);
    in.right = int32_t(in.left + pw);
    SetInRect(in);
}

}  // namespace

Fixed proxyInputRate(int32_t level) {
    return (level >= 1 && level <= HIGHEST_ZOOM) ? Fixed(level) * kFixedOne : kFixedOne;
}

VRect scaledFilterRectAt(int32_t level) {
    VRect r = GetFilterRect();
    if (level <= 1) return r;
    if (level <= INT16_MAX) {
        ScaleRect(r, 1, int16_t(level));
    } else {
        r.top /= level;
        r.left /= level;
        r.bottom /= level;
        r.right /= level;
    }
    return r;
}

VRect getScaledFilterRect() { return scaledFilterRectAt(pData.zoomLevel); }

int32_t findFitModeWrap() {
    if (pData.allotedWidth <= 0 || pData.allotedHeight <= 0) return 1;
    const VRect f = GetFilterRect();
    const int64_t byWidth = widthOf(f) / pData.allotedWidth + 1;
    const int64_t byHeight = heightOf(f) / pData.allotedHeight + 1;
    return clampToInt32(std::max(byWidth, byHeight));
}

bool proxyLargerThanAlloted(VRect allotted, int32_t level) {
    const VRect s = scaledFilterRectAt(level);
    return widthOf(s) >= int64_t(allotted.right) - allotted.left ||
           heightOf(s) >= int64_t(allotted.bottom) - allotted.top;
}

bool proxyLargerThanAlloted(VRect allotted) { return proxyLargerThanAlloted(allotted, pData.zoomLevel); }

void translatePointForZoom(int32_t from, int32_t to, VPoint p, VPoint& out) {
    if (from <= 0 || to <= 0) {
        out = p;
        return;
    }
    const VRect f = GetFilterRect();
    const int64_t w = widthOf(f), h = heightOf(f);
    out.h = clampToInt32(((w / from) / 2 + p.h) * from / to - (w / to) / 2);
    out.v = clampToInt32(((h / from) / 2 + p.v) * from / to - (h / to) / 2);
}

VPoint getFocalPoint(int32_t level) {
    VPoint out;
    translatePointForZoom(1, level, pData.focalPoint, out);
    return out;
}

VPoint getFocalPoint() { return getFocalPoint(pData.zoomLevel); }

void setFocalPoint(VPoint p, int32_t level) { translatePointForZoom(level, 1, p, pData.focalPoint); }

void setFocalPoint(VPoint p) { setFocalPoint(p, pData.zoomLevel); }

void calcScProxyDimensions() {
    gFilterRecord->inputRate = kFixedOne;
    const VRect s = GetFilterRect();
    SetInRect(s);
    const int64_t sw = widthOf(s), sh = heightOf(s);
    const int64_t aw = pData.allotedWidth, ah = pData.allotedHeight;
    if (sw == 0 || sh == 0 || aw <= 0 || ah <= 0) {
        setProxySize(0, 0);
    } else if (sh < ah && sw < aw) {
        setProxySize(sw, sh);
    } else if (double(sh) / double(sw) > double(ah) / double(aw)) {
        setProxySize(int64_t(double(sw) * (double(ah) / double(sh))), ah);
    } else {
        setProxySize(aw, int64_t(double(sh) * (double(aw) / double(sw))));
    }
}

void calcZoomedProxyDimensions() {
    const VRect s = scaledFilterRectAt(pData.zoomLevel);
    setProxySize(std::min<int64_t>(widthOf(s), std::max(pData.allotedWidth, 0)),
                 std::min<int64_t>(heightOf(s), std::max(pData.allotedHeight, 0)));
    placeZoomedWindow();
}

void clampZoomedProxyOffsets() { placeZoomedWindow(); }

zoomSettings getZoomSettings() {
    return zoomSettings{pData.zoomLevel, pData.offsetH, pData.offsetV, pData.focalPoint};
}

void setZoomSettings(zoomSettings settings) {
    pData.zoomLevel = settings.zoomLevel;
    pData.offsetH = settings.offsetH;
    pData.offsetV = settings.offsetV;
    pData.focalPoint = settings.focalPoint;
}

int32_t mapZoomLevel(int32_t level) {
    if (level < 0) return 1;
    if (level >= findFitModeWrap() || level > HIGHEST_ZOOM) return 0;
    return level;
}

int32_t proxyWindowExtent(int32_t stored, int32_t minimum, int32_t limit) {
    int32_t extent = std::max(stored, minimum);
    if (limit > 0) extent = std::min(extent, limit);
    return extent;
}

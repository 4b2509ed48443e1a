#include "proxy_zoom.h"

#include <algorithm>

#include "proxy_buffers.h"
#include "proxy_geometry.h"

bool changeZoomLevelNoCheck(int32_t level, bool force) {
    if (level == pData.zoomLevel && !force) return false;
    const int32_t old = pData.zoomLevel;
    pData.zoomLevel = level;
    // Between two zoomed levels the view keeps its centre of interest; on
    // entering or leaving fit mode the next geometry corrects the offsets.
    if (old != 0 && level != 0) {
        VPoint offsets;
        translatePointForZoom(1, level, pData.focalPoint, offsets);
        pData.offsetV = offsets.v;
        pData.offsetH = offsets.h;
    }
    SetupProxy();
    return true;
}

bool changeZoomLevel(int32_t level, bool force) {
    return changeZoomLevelNoCheck(mapZoomLevel(level), force);
}

bool changeRelativeZoomLevel(VRect allotted, int32_t delta) {
    if (delta == 0) return false;
    int64_t target;
    if (delta > 0) {
        // Zooming out stops at the last level whose image still fills the
        // area in one direction; the next step is fit mode.
        const int64_t candidate = int64_t(pData.zoomLevel) + delta;
        const bool larger = pData.zoomLevel != 0 && candidate >= 1 && candidate <= HIGHEST_ZOOM &&
                            proxyLargerThanAlloted(allotted, int32_t(candidate));
        target = larger ? candidate : 0;
    } else {
        const int64_t base = pData.zoomLevel != 0 ? pData.zoomLevel : findFitModeWrap();
        target = std::min<int64_t>(base + delta, HIGHEST_ZOOM);
        if (target <= 1) target = LOWEST_ZOOM;
    }
    return changeZoomLevelNoCheck(int32_t(target), false);
}

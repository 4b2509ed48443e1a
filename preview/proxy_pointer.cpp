// Pointer and wheel input over the preview: pressing, dragging to pan,
// releasing, and zooming with the wheel.
#include <algorithm>

#include "../engine/enhance_pixel.h"
#include "proxy_interaction.h"
#include "proxy_pan.h"
#include "proxy_zoom.h"

bool lastClickHitProxyArea = false;
VPoint lastMousePos = {0, 0};

namespace {

int32_t clampToInt32(int64_t v) { return int32_t(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

// Whether p lies in control 900, with its right and bottom edges included
// or not; p in the coordinates of screenOrigin.
bool inPreviewOnScreen(ProxyWindow& window, VPoint p, bool farEdgesIncluded) {
    const VRect a = window.previewArea();
    const VPoint o = window.screenOrigin();
    const int64_t top = int64_t(a.top) + o.v, bottom = int64_t(a.bottom) + o.v;
    const int64_t left = int64_t(a.left) + o.h, right = int64_t(a.right) + o.h;
    if (p.v < top || p.h < left) return false;
    return farEdgesIncluded ? (p.v <= bottom && p.h <= right) : (p.v < bottom && p.h < right);
}

bool inPreviewClient(ProxyWindow& window, VPoint p) {
    const VRect a = window.previewArea();
    return p.v >= a.top && p.v <= a.bottom && p.h >= a.left && p.h <= a.right;
}

}  // namespace

bool pointInAllotedProxyArea(VPoint global, ProxyWindow& window) {
    return inPreviewOnScreen(window, global, true);
}

bool changeUpdateRelativeZoomLevelMac(int32_t delta, ProxyWindow& window) {
    const bool changed = changeRelativeZoomLevel(window.previewArea(), delta);
    UpdateProxyItem(window, true);
    return changed;
}

bool macProxyMouseDown(ProxyWindow& window, VPoint global) {
    if (!proxyIsSetUp()) return false;
    lastClickHitProxyArea = pointInAllotedProxyArea(global, window);
    lastMousePos = global;
    return lastClickHitProxyArea;
}

bool macProxyMouseDragged(ProxyWindow& window, VPoint global) {
    if (!proxyIsSetUp() || !lastClickHitProxyArea) return false;
    processProxyDrag(global, lastMousePos, enhancePixelUint8);
    UpdateProxyItem(window, true);
    return true;
}

bool macProxyMouseWheel(ProxyWindow& window, VPoint global, int32_t delta) {
    if (!proxyIsSetUp() || !pointInAllotedProxyArea(global, window)) return false;
    // A notch away from the user zooms in.
    if (delta != 0) changeUpdateRelativeZoomLevelMac(clampToInt32(-int64_t(delta)), window);
    return true;
}

bool winProxyButtonDown(ProxyWindow& window, VPoint client) {
    if (!proxyIsSetUp()) return false;
    lastClickHitProxyArea = inPreviewClient(window, client);
    lastMousePos = client;
    if (lastClickHitProxyArea) window.focusPreview();
    return lastClickHitProxyArea;
}

void winProxyMouseMove(ProxyWindow& window, VPoint client) {
    if (!proxyIsSetUp()) return;
    window.trackPointerLeave();
    if (!lastClickHitProxyArea) return;
    // The pan's own buffer is shown as it is.
    processProxyDrag(client, lastMousePos, enhancePixelUint8);
    UpdateProxyItem(window, false);
}

void winProxyButtonUp(ProxyWindow& window, VPoint client) {
    if (proxyIsSetUp() && lastClickHitProxyArea) {
        processProxyDrag(client, lastMousePos, enhancePixelUint8);
        UpdateProxyItem(window, false);
    }
    lastClickHitProxyArea = false;
}

void winProxyDragEnds() { lastClickHitProxyArea = false; }

bool winProxyMouseWheel(ProxyWindow& window, VPoint screen, int32_t delta) {
    if (!proxyIsSetUp() || !inPreviewOnScreen(window, screen, false)) return false;
    // 120 units a step, each event on its own: smaller deltas do nothing.
    const int64_t steps = -int64_t(delta) / 120;
    if (steps == 0) return false;
    const bool changed = changeRelativeZoomLevel(window.previewArea(), int32_t(steps));
    if (changed) UpdateProxyItem(window, true);
    return changed;
}

// The preview's share of opening the dialog and of resizing its window.
#include <algorithm>

#include "../engine/color_luts.h"
#include "proxy_buffers.h"
#include "proxy_display.h"
#include "proxy_geometry.h"
#include "proxy_interaction.h"
#include "proxy_zoom.h"

namespace {

// Clamps a 64-bit intermediate back into the 32-bit range the geometry and window calls take.
int32_t clampToInt32(int64_t v) { return int32_t(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

// Extents are taken in 64 bits so that extreme 32-bit edges cannot overflow when subtracted.
int64_t widthOf(const VRect& r) { return int64_t(r.right) - r.left; }
int64_t heightOf(const VRect& r) { return int64_t(r.bottom) - r.top; }

// Control 900 keeps its top-left and ends margin short of the window's
// extent, at least one pixel wide and high; the allotted area is then
// taken from the control as it came out.
void fitPreviewControl(ProxyWindow& window, int64_t width, int64_t height) {
    VRect area = window.previewArea();
    area.right = clampToInt32(int64_t(area.left) + std::max<int64_t>(width, 1));
    area.bottom = clampToInt32(int64_t(area.top) + std::max<int64_t>(height, 1));
    window.setPreviewArea(area);
    // The control is read back after it is placed, so the allotted area matches the bounds the
    // platform actually gave it.
    const VRect placed = window.previewArea();
    pData.allotedWidth = clampToInt32(widthOf(placed));
    pData.allotedHeight = clampToInt32(heightOf(placed));
}

void takeAllotedArea(const VRect& area) {
    pData.allotedWidth = clampToInt32(widthOf(area));
    pData.allotedHeight = clampToInt32(heightOf(area));
}

}  // namespace

void initZoomableProxy(ProxyWindow& window) {
    createColorspaceLUTs();
    const VRect area = window.previewArea();
    takeAllotedArea(area);
    SetupProxy();
    window.installPreviewHandlers();
    const ProxySize content = window.windowSize();
    // The margin is the content size less the allotted area; for example, content 948 wide with a
    // control 600 wide keeps a 348-pixel margin, which macProxyBoundsChanged subtracts on every
    // resize.
    pData.windowMarginH = clampToInt32(int64_t(content.width) - pData.allotedWidth);
    pData.windowMarginV = clampToInt32(int64_t(content.height) - pData.allotedHeight);

    if (pData.windowWidth < kMinWindowWidthMac) pData.windowWidth = kMinWindowWidthMac;
    if (pData.windowHeight < kMinWindowHeightMac) pData.windowHeight = kMinWindowHeightMac;
    // The resizes below run the size handling, whose refresh waits until
    // the window has its place.
    allowProxyUpdate = false;
    // This delivers bounds-changed before it returns, and that handler needs the tables, the
    // margins and SetupProxy already in place; it also overwrites the remembered size.
    window.setContentSize(ProxySize{pData.windowWidth, pData.windowHeight});
    window.constrainToScreen();
    window.centreOnMainScreen();
    if (pData.windowWidth <= 0) pData.windowWidth = kMinWindowWidthMac;
    if (pData.windowHeight <= 0) pData.windowHeight = kMinWindowHeightMac;
    allowProxyUpdate = true;
}

// On Windows the margins are measured from the control's right and bottom edges to the outer edge.
// For example, outer 800 with the control's right edge at 700 gives 100. The template's outer size
// becomes the minimum frame.
void winSetUpProxy(ProxyWindow& window) {
    createColorspaceLUTs();
    const ProxySize outer = window.windowSize();
    const VRect area = window.previewArea();
    pData.windowMarginH = clampToInt32(int64_t(outer.width) - area.right);
    pData.windowMarginV = clampToInt32(int64_t(outer.height) - area.bottom);
    pData.minFrameWidth = outer.width;
    pData.minFrameHeight = outer.height;
    takeAllotedArea(area);
    forgetPaintedProxy();
    SetupProxy();
}

void winPlaceWindow(ProxyWindow& window) {
    const ProxySize screen = window.screenSize();
    const int32_t width = proxyWindowExtent(pData.frameWidth, pData.minFrameWidth, screen.width);
    const int32_t height = proxyWindowExtent(pData.frameHeight, pData.minFrameHeight, screen.height);
    pData.frameWidth = width;
    pData.frameHeight = height;
    // The window is centred; for example, screen 1920 and width 1000 give left (1920 - 1000) / 2 =
    // 460.
    window.moveWindow(clampToInt32((int64_t(screen.width) - width) / 2),
                      clampToInt32((int64_t(screen.height) - height) / 2), ProxySize{width, height});
}

bool macProxyBoundsChanging(VRect& proposed) {
    // A width above 947 means at least 948. For example, 900 x 600 becomes 948 x 600 with only
    // right moved, and true is returned.
    if (widthOf(proposed) > kMinWindowWidthMac - 1 && heightOf(proposed) > kMinWindowHeightMac - 1)
        return false;
    proposed.right = clampToInt32(std::max<int64_t>(proposed.right, int64_t(proposed.left) + kMinWindowWidthMac));
    proposed.bottom = clampToInt32(std::max<int64_t>(proposed.bottom, int64_t(proposed.top) + kMinWindowHeightMac));
    return true;
}

bool macProxyBoundsChanged(ProxyWindow& window, ProxySize previous, ProxySize current) {
    // A move that keeps the size does nothing, so the level and buffers are only rebuilt on a real
    // resize.
    if (previous.width == current.width && previous.height == current.height) return false;
    if (!proxyIsSetUp()) return false;
    fitPreviewControl(window, int64_t(current.width) - pData.windowMarginH,
                      int64_t(current.height) - pData.windowMarginV);
    changeZoomLevel(pData.zoomLevel, true);
    UpdateProxyItem(window, true);
    pData.windowWidth = current.width;
    pData.windowHeight = current.height;
    return true;
}

bool winProxySizing(int32_t edge, VRect& proposed) {
    bool changed = false;
    if (widthOf(proposed) < pData.minFrameWidth) {
        // Dragging a left edge moves left back so the right edge stays put. For example, right
        // 1000 with minimum 640 gives left 360.
        if (edge == sizingLeft || edge == sizingTopLeft || edge == sizingBottomLeft)
            proposed.left = clampToInt32(int64_t(proposed.right) - pData.minFrameWidth);
        else
            proposed.right = clampToInt32(int64_t(proposed.left) + pData.minFrameWidth);
        changed = true;
    }
    if (heightOf(proposed) < pData.minFrameHeight) {
        if (edge == sizingTop || edge == sizingTopLeft || edge == sizingTopRight)
            proposed.top = clampToInt32(int64_t(proposed.bottom) - pData.minFrameHeight);
        else
            proposed.bottom = clampToInt32(int64_t(proposed.top) + pData.minFrameHeight);
        changed = true;
    }
    return changed;
}

void winProxySizeChanged(ProxyWindow& window) {
    if (!proxyIsSetUp()) return;
    const ProxySize outer = window.windowSize();
    const VRect area = window.previewArea();
    // The control's left edge is subtracted because the margin was taken from its right edge. For
    // example, outer 1000, margin 100 and left 10 give width 890, so the right edge lands at 900.
    fitPreviewControl(window, int64_t(outer.width) - pData.windowMarginH - area.left,
                      int64_t(outer.height) - pData.windowMarginV - area.top);
    SetupProxy();
    if (allowProxyUpdate) UpdateProxyItem(window, true);
    const VRect placed = window.previewArea();
    const ProxySize client = window.clientSize();
    const VRect below = {placed.bottom, placed.left, client.height, client.width};
    const VRect right = {placed.top, placed.right, placed.bottom, client.width};
    // The control was resized without repainting, so the strips below and to its right, up to the
    // client size, are erased and repainted; empty strips are skipped.
    if (below.top < below.bottom && below.left < below.right) window.invalidate(below, true);
    if (right.top < right.bottom && right.left < right.right) window.invalidate(right, true);
    pData.frameWidth = outer.width;
    pData.frameHeight = outer.height;
}

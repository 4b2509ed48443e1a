// Refreshing and painting the preview in its dialog window, and the
// preview's life inside a dialog.
#include <algorithm>

#include "../engine/color_luts.h"
#include "../plugin/host_result_codes.h"
#include "../plugin/plugin_globals.h"
#include "proxy_buffers.h"
#include "proxy_display.h"
#include "proxy_interaction.h"

namespace {

// What the last Windows paint drew, to clear what a smaller preview no
// longer covers.
VRect gLastPaintedProxy = {0, 0, 0, 0};

// A rectangle whose far edge does not lie past its near edge counts as empty, so zero-sized and
// inverted strips are treated alike.
bool isEmpty(const VRect& r) { return r.top >= r.bottom || r.left >= r.right; }

// Appends to the fixed four-slot array; winPaintProxy calls this at most four times per paint,
// which keeps uncoveredCount within bounds.
void addIfNotEmpty(proxyPaint& paint, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    const VRect r = {top, left, bottom, right};
    if (!isEmpty(r)) paint.uncovered[paint.uncoveredCount++] = r;
}

}  // namespace

// The preview counts as set up exactly while the colour-space tables exist, so event handlers are
// gated on the same state the pixel function depends on.
bool proxyIsSetUp() { return colorspaceLUTsPresent(); }

void UpdateProxyItem(ProxyWindow& window, bool recompute) {
    if (window.build() == platformWindows) {
        if (proxyRefresh(recompute)) window.invalidate(window.previewArea(), false);
        return;
    }
    // On macOS nothing is drawn while refreshes are held back, when proxyRefresh reports nothing
    // to show, or when no pixel map can be had.
    if (!allowProxyUpdate || !proxyRefresh(recompute)) return;
    PSPixelMap map;
    if (!proxyPixelMap(map)) return;
    const proxyPlacement placement = placeProxyInArea(window.previewArea());
    window.beginPreviewDrawing();
    // The bands beside the placed preview are erased first, so pixels left by a larger earlier
    // preview do not remain.
    for (const VRect& band : {placement.bandAbove, placement.bandBelow, placement.bandLeft, placement.bandRight})
        if (!isEmpty(band)) window.eraseArea(band);
    drawProxyPlaced(placement, window.displayContext());
    window.endPreviewDrawing();
}

proxyPaint winPaintProxy(ProxyWindow& window, void* deviceContext) {
    proxyPaint paint = {};
    // An error in the result slot draws nothing and leaves the remembered rectangle as it was.
    if (gResult == nullptr || *gResult != noErr) return paint;
    paint.drawn = paintProxyCentred(window.previewArea(), deviceContext);
    const VRect& was = gLastPaintedProxy;
    // When nothing was drawn, the whole previously painted rectangle is handed back for filling.
    if (isEmpty(paint.drawn)) {
        addIfNotEmpty(paint, was.top, was.left, was.bottom, was.right);
    } else {
        const VRect& now = paint.drawn;
        // Example: was {0,0,100,100}, now {10,20,90,80} gives top {0,0,10,100}, bottom
        // {90,0,100,100}, left {10,0,90,20} and right {10,80,90,100}. The side strips are limited
        // to the shared rows, so they never overlap the top and bottom strips.
        const int32_t rowsTop = std::max(was.top, now.top), rowsBottom = std::min(was.bottom, now.bottom);
        addIfNotEmpty(paint, was.top, was.left, std::min(was.bottom, now.top), was.right);
        addIfNotEmpty(paint, std::max(was.top, now.bottom), was.left, was.bottom, was.right);
        addIfNotEmpty(paint, rowsTop, was.left, rowsBottom, std::min(was.right, now.left));
        addIfNotEmpty(paint, rowsTop, std::max(was.left, now.right), rowsBottom, was.right);
    }
    gLastPaintedProxy = paint.drawn;
    return paint;
}

void forgetPaintedProxy() { gLastPaintedProxy = VRect{0, 0, 0, 0}; }

void tearDownProxy() {
    unSetupProxy();
    lastClickHitProxyArea = false;
    forgetPaintedProxy();
}

// The preview inside the dialog: setting it up when the dialog opens,
// following the window's size, pointer and wheel input, "Show Original"
// and Reset. Each platform event is one operation here; the platform layer
// calls it with plain values in the stated coordinates and carries out
// what the operation asks of its ProxyWindow or returns. Events that reach
// an operation while no preview is set up (before the dialog has set it up
// or after it has been torn down) change nothing.
#pragma once

#include "proxy_data.h"
#include "proxy_window.h"

// The last button press fell inside the allotted area; a drag pans only
// while it is true.
extern bool lastClickHitProxyArea;
// Pointer position of the last press or pan step.
extern VPoint lastMousePos;

// Content-area minimum of the macOS window.
constexpr int32_t kMinWindowWidthMac = 948;
constexpr int32_t kMinWindowHeightMac = 500;

// True between the preview's set-up and its tear-down.
bool proxyIsSetUp();

// --- Refreshing (both builds) ---
// Brings the shown buffer up to date and shows it: recomputes the adjusted
// copy when recompute is true and it is shown, unless the result slot
// holds an error. macOS: nothing while allowProxyUpdate is false; draws at
// once into control 900 (bands beside the preview erased). Windows:
// invalidates control 900 without erasing; winPaintProxy draws it.
void UpdateProxyItem(ProxyWindow& window, bool recompute = true);

// What a Windows paint of the preview did: the rectangle drawn (empty when
// nothing was) and the parts of the previously drawn rectangle it no
// longer covers, which the platform fills with the dialog face colour.
struct proxyPaint {
    VRect drawn;
    VRect uncovered[4];
    int uncoveredCount;
};
// Windows paint handling: the whole preview centred in control 900 through
// the host's displayPixels with the paint device context, only while the
// result slot holds no error.
proxyPaint winPaintProxy(ProxyWindow& window, void* deviceContext);
// A new dialog has painted nothing yet.
void forgetPaintedProxy();

// --- Setting up and tearing down ---
// macOS: colour-space tables, allotted area, SetupProxy, handlers,
// margins, then the window sized (at least 948 x 500), constrained to the
// screen and centred, with refreshes held back meanwhile.
void initZoomableProxy(ProxyWindow& window);
// Windows, first share of the dialog's initialisation: colour-space
// tables, margins, minimum size, allotted area, SetupProxy.
void winSetUpProxy(ProxyWindow& window);
// Windows, after the pairs are filled: the window at the larger of its
// template size and the remembered size, each limited to the screen, and
// centred on the screen.
void winPlaceWindow(ProxyWindow& window);
// After the dialog has ended: buffers and colour-space tables freed.
void tearDownProxy();

// --- Window size ---
// macOS bounds-changing: true when the proposed content bounds were
// corrected to the 948 x 500 minimum (hand them back); false leaves the
// event to the system.
bool macProxyBoundsChanging(VRect& proposedContent);
// macOS bounds-changed: acts only when the size changed (returns whether
// it did): control 900 follows the window, the level is re-mapped for the
// new area, the preview refreshed and the size remembered.
bool macProxyBoundsChanged(ProxyWindow& window, ProxySize previous, ProxySize current);

// The edge a Windows sizing message drags (the message's own numbering).
enum SizingEdge {
    sizingLeft = 1,
    sizingRight = 2,
    sizingTop = 3,
    sizingTopLeft = 4,
    sizingTopRight = 5,
    sizingBottom = 6,
    sizingBottomLeft = 7,
    sizingBottomRight = 8
};
// Windows sizing: moves the dragged side out so that the proposed outer
// rectangle is at least the minimum size; true when it changed.
bool winProxySizing(int32_t edge, VRect& proposedWindow);
// Windows size message: control 900 follows the window, the preview is
// rebuilt at its level, refreshed when allowed, the areas beside it
// invalidated and the size remembered.
void winProxySizeChanged(ProxyWindow& window);

// --- Pointer and wheel ---
// macOS, pointer in global coordinates. Each answers whether the event is
// consumed (true) or passed on.
bool pointInAllotedProxyArea(VPoint global, ProxyWindow& window);
bool macProxyMouseDown(ProxyWindow& window, VPoint global);
bool macProxyMouseDragged(ProxyWindow& window, VPoint global);
bool macProxyMouseWheel(ProxyWindow& window, VPoint global, int32_t delta);
// One relative zoom step on macOS; refreshes whether or not the level
// changed and answers whether it did.
bool changeUpdateRelativeZoomLevelMac(int32_t delta, ProxyWindow& window);

// Windows, pointer in client coordinates (the wheel: screen coordinates).
// Button down answers whether it fell in the preview; the wheel whether
// the level changed.
bool winProxyButtonDown(ProxyWindow& window, VPoint client);
void winProxyMouseMove(ProxyWindow& window, VPoint client);
void winProxyButtonUp(ProxyWindow& window, VPoint client);
// Focus or capture lost, a non-client button released, the pointer left
// the window: the drag ends without a pan.
void winProxyDragEnds();
bool winProxyMouseWheel(ProxyWindow& window, VPoint screen, int32_t delta);

// --- Show Original and Reset ---
// The check box was clicked: the mode follows it and the preview is
// refreshed (recomputed when the adjusted copy is shown again).
void processOrigClick(ProxyWindow& window);
// The preview's share of Reset: the mode off, the check box cleared. The
// dialog's Reset refreshes afterwards.
void proxyHandleReset(ProxyWindow& window);

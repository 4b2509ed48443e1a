// Refreshing and drawing the preview: the flags, the pixel map handed to
// the host's displayPixels, and where the preview sits in the allotted
// area. Erasing the bands around the preview, switching drawing ports and
// restoring the cursor are left to the platform layers.
#pragma once

#include "../plugin/filter_record.h"
#include "proxy_data.h"

// Draw the unadjusted copy instead of the adjusted one.
extern bool showOriginalMode;
// False while the window is being sized at start-up.
extern bool allowProxyUpdate;

// The shared part of a refresh: nothing while the result slot holds an
// error (returns false); otherwise, when recompute is true and the
// adjusted copy is shown, recomputes it with the engine for the current
// parameters, and returns true: the caller draws.
bool proxyRefresh(bool recompute);

// Refresh and draw at once (the order of the macOS build): nothing while
// allowProxyUpdate is false; otherwise proxyRefresh, then
// ShowOutputBuffer2 into the allotted area (window coordinates).
void UpdateProxyItem(const VRect& area, void* platformContext, bool recompute = true);

// The pixel map of the buffer to show; false when that buffer does not
// exist.
bool proxyPixelMap(PSPixelMap& map);

// The preview centred in the allotted area; when the area is smaller in a
// direction, the centred part of the preview of the area's size is shown.
// Empty bands are given as empty rectangles.
struct proxyPlacement {
    int32_t dstRow;  // where srcRect's top-left lands
    int32_t dstCol;
    VRect srcRect;   // in preview pixels
    VRect bandAbove, bandBelow, bandLeft, bandRight;  // parts of the area to erase
};
proxyPlacement placeProxyInArea(const VRect& area);

// Draws the shown buffer as placed (displayPixels with the host's
// platformData or the given context) and suspends the host's watch cursor.
// Nothing is drawn while the buffer does not exist or the host has no
// displayPixels. A host whose property suite cannot be had just keeps its
// cursor: no exception leaves this function.
void drawProxyPlaced(const proxyPlacement& placement, void* platformContext);

// Placement and drawing into the allotted area, in one.
void ShowOutputBuffer2(const VRect& area, void* platformContext);

// The Windows build's painting: the whole preview centred in the area (the
// pixel map's bounds are that destination rectangle), only while the
// result slot holds no error. Returns the rectangle drawn, empty when
// nothing was.
VRect paintProxyCentred(const VRect& area, void* platformContext);

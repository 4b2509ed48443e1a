// The preview's geometry: which part of the filter rectangle is shown, at
// what level, how large, and where the input area lies. Integer image
// coordinates throughout; no pixels are fetched here.
#pragma once

#include "proxy_data.h"

// The filter rectangle at the current level (each coordinate divided by
// the level, truncated toward zero); the filter rectangle itself at level
// 0. scaledFilterRectAt does the same at any level (levels <= 0: none).
VRect getScaledFilterRect();
VRect scaledFilterRectAt(int32_t level);

// The smallest level treated as fit mode, from the allotted area.
int32_t findFitModeWrap();

// True when the scaled filter rectangle at level is at least as wide or at
// least as tall as allotted.
bool proxyLargerThanAlloted(VRect allotted, int32_t level);
bool proxyLargerThanAlloted(VRect allotted);

// Converts a displacement from the centre at level from into one at level
// to; unchanged when either level is not positive.
void translatePointForZoom(int32_t from, int32_t to, VPoint p, VPoint& out);

VPoint getFocalPoint();
VPoint getFocalPoint(int32_t level);
void setFocalPoint(VPoint p);
void setFocalPoint(VPoint p, int32_t level);

// Preview size and input area in fit mode (level 0).
void calcScProxyDimensions();
// Preview size, offset correction and input area at a level n >= 1.
void calcZoomedProxyDimensions();
// Offset correction and input area for the stored preview size, after a pan.
void clampZoomedProxyOffsets();

zoomSettings getZoomSettings();
void setZoomSettings(zoomSettings settings);

// The level as an absolute level change maps it: levels at or beyond the
// fit level (and beyond HIGHEST_ZOOM) become 0, negative levels 1.
int32_t mapZoomLevel(int32_t level);

// A remembered window extent raised to minimum and then limited to limit
// (the screen's extent; ignored when not positive), whatever was
// remembered.
int32_t proxyWindowExtent(int32_t stored, int32_t minimum, int32_t limit);

// The 16.16 inputRate for a level: n at n >= 1, 1.0 otherwise.
Fixed proxyInputRate(int32_t level);

// Panning the zoomed preview.
#pragma once

#include "proxy_render.h"

// Moves the view by (dh, dv) pixels of the current level, as far as the
// image allows, and brings both buffers up to date: the still-visible part
// of the adjusted copy is moved, the unadjusted copy is fetched for the
// new input area and the pixels that came into view are computed. The
// focal point follows. Fit mode cannot be panned.
void proxySlide(int32_t dh, int32_t dv, proxyPixelFn pixelFn);

// The image follows the pointer: pans by last - now, then last <- now.
void processProxyDrag(VPoint now, VPoint& last, proxyPixelFn pixelFn);

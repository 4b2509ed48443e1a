// Computing the adjusted copy of the preview from the unadjusted copy with
// the engine's 8-bit pixel function. Both copies hold gamma-encoded bytes
// at every image depth, so at neutral settings they are equal.
#pragma once

#include "proxy_data.h"

typedef void (*proxyPixelFn)(unsigned char& r, unsigned char& g, unsigned char& b);
typedef void (*proxyPrepareFn)();

// Runs prepareFn once, then recomputes the whole adjusted copy. Nothing
// happens unless both buffers exist.
void updateModifiedProxyBuffer(proxyPixelFn pixelFn, proxyPrepareFn prepareFn);

// After a pan by (movedH, movedV) pixels of the current level, whose
// still-visible part dst already holds at its new place: computes the
// pixels the pan brought into view from src (a pan of a whole width or
// height or more recomputes everything). Does not run the preparation:
// the parameters do not change during a pan.
void bufferToBufferEnhance(unsigned char* src, unsigned char* dst, int32_t movedH, int32_t movedV,
                           proxyPixelFn pixelFn);

// Computes the adjusted pixels of rows [top, bottom) and columns [left,
// right) of every colour plane from src into dst.
void enhanceProxyRegion(const unsigned char* src, unsigned char* dst, int32_t top, int32_t bottom,
                        int32_t left, int32_t right, proxyPixelFn pixelFn);

// The host's displayPixels on Windows: draws an 8-bit PSPixelMap into the
// device context the plug-in passes as its platform context, with GDI and
// without scaling (one map pixel to one device pixel). Greyscale maps are
// drawn as equal red, green and blue.
#pragma once

#include "plugin/filter_record.h"

namespace qhost {

#if defined(_WIN32)
// Draws the source rectangle, cut to the map's bounds, with its top-left
// at (dstRow, dstCol) of the device context. Answers paramErr (-50) for a
// missing map, rectangle or context, the host-insufficient code for modes
// other than greyscale and RGB, and memFullErr when the row buffer cannot
// be had; nothing ever leaves it as an exception.
OSErr DrawPixelMapOnDevice(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                           int32_t dstCol, void* deviceContext);
#endif

}  // namespace qhost

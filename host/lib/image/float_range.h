// Float images hold values the filter's engine does not: it works on 0 to 1
// and clips whatever lies outside.
#pragma once

#include <cstdint>

#include "image/image_buffer.h"

namespace qhost {

// Pixels of a 32-bit image with a colour sample below 0, above 1 or not a
// number; 0 for other depths.
uint64_t PixelsOutsideUnitRange(const ImageBuffer& image);
// The same for `pixels` pixels of interleaved float samples, `channels` a
// pixel of which the first `colour` are colour channels.
uint64_t PixelsOutsideUnitRange(const float* samples, size_t pixels, int channels, int colour);

}  // namespace qhost

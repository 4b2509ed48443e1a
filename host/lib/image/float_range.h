// Float images hold values the filter's engine does not: it works on 0 to 1
// and clips whatever lies outside.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhost {

// Of `pixels` pixels of interleaved float samples, `channels` a pixel of
// which the first `colour` are colour channels: those with a colour sample
// below 0, above 1 or not a number.
uint64_t PixelsOutsideUnitRange(const float* samples, size_t pixels, int channels, int colour);

}  // namespace qhost

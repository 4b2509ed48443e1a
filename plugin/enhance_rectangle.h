// Adjusting every pixel of a rectangle of a host buffer in place: three
// interleaved planes, or one plane. Only the rectangle's extent matters;
// the buffer starts at its top-left pixel and rows are rowBytes apart.
#pragma once

#include <cstdint>

#include "host_types.h"

void enhanceRectangle(void* data, int32_t rowBytes, const void* mask, int32_t maskRowBytes,
                      VRect rect, int16_t depth);
void enhanceRectangle_SinglePlane(void* data, int32_t rowBytes, const void* mask,
                                  int32_t maskRowBytes, VRect rect, int16_t depth);

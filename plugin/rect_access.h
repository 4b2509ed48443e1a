// Reading and setting the host's rectangles, in 32-bit coordinates when the
// host supplies big-document data and in 16-bit ones otherwise; scaling.
#pragma once

#include "host_types.h"

VRect GetFilterRect();
VRect GetInRect();
VRect GetOutRect();
void SetInRect(VRect rect);
void SetOutRect(VRect rect);
void SetMaskRect(VRect rect);

// Each coordinate becomes coordinate * numerator / denominator, truncated
// toward zero; unchanged when the denominator is 0.
void ScaleRect(VRect& rect, int16_t numerator, int16_t denominator);

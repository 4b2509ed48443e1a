// Slider positions from parameter values. Positions are worked out in
// double and pinned into the slider's range before they become integers,
// so no value (huge, infinite or not a number) can overflow the
// conversion; a value outside the range lands on the nearer end, as the
// slider itself would put it.
#pragma once

#include <cstdint>

// position pinned into low..high and truncated toward zero; not a number
// gives low.
int32_t pinSliderPosition(double position, int32_t low, int32_t high);

// Filling a pair (both builds) and a value typed on Windows: the integer
// part of value x scale + 0.5.
int32_t roundedSliderPosition(double value, double scale, int32_t low, int32_t high);
// A value typed on macOS: the integer part of value x scale, truncated
// toward zero.
int32_t truncatedSliderPosition(double value, double scale, int32_t low, int32_t high);

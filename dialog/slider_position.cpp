/*
 * Scales a value, then pins it before the int32_t cast; value 0.27 at scale 10 is 2.7, which
 * truncates to 2, while adding 0.5 gives 3.2 and so 3.
 */
#include "slider_position.h"

#include <cmath>

int32_t pinSliderPosition(double position, int32_t low, int32_t high) {
    if (std::isnan(position) || position <= double(low) || high < low) return low;
    if (position >= double(high)) return high;
    return int32_t(position);
}

int32_t roundedSliderPosition(double value, double scale, int32_t low, int32_t high) {
    return pinSliderPosition(value * scale + 0.5, low, high);
}

int32_t truncatedSliderPosition(double value, double scale, int32_t low, int32_t high) {
    return pinSliderPosition(value * scale, low, high);
}

// A parameter value as the edit fields show it. Showing a value never
// changes it.
#pragma once

#include <string>

#include "../preview/proxy_window.h"

// macOS: the C format "%g" (six significant digits, no trailing zeros),
// always with a point, whatever the process's locale.
std::string formatParameterMac(double value);

// Windows: value rounded half up at decimal precision + 1, written with
// its whole integer part (exactly, whatever its size), a point and
// precision decimals, or precision - 1 when decimal precision is 0,
// up to the last one that is not zero (at least one is written). Values
// that are not finite are written "inf", "-inf" and "nan".
std::string DoubleToString(double value, int precision);

// Windows: what StuffDouble puts into a field: DoubleToString with
// precision 5, cut to at most 254 characters.
constexpr size_t kFieldTextLimit = 254;
std::string StuffDoubleText(double value);

// The field text of value on the given build.
std::string parameterText(double value, PlatformBuild build);

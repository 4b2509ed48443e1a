// Carbon's 16-bit rectangles and points against the preview's 32-bit ones.
#pragma once

#include "../../plugin/host_types.h"
#include "carbon_api.h"

inline short clampToShort(int64_t v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

inline VRect toVRect(const Rect& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

// Coordinates beyond Carbon's 16-bit range land on its ends.
inline Rect toRect(const VRect& r) {
    return Rect{clampToShort(r.top), clampToShort(r.left), clampToShort(r.bottom), clampToShort(r.right)};
}

inline VPoint toVPoint(const Point& p) { return VPoint{p.v, p.h}; }

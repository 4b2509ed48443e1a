// Changing the preview's zoom level: directly, as an absolute level mapped
// into the valid range, or one relative step in or out. Each returns true
// when the level was applied and the preview rebuilt (redrawing is the
// caller's), false when nothing changed.
#pragma once

#include "proxy_data.h"

bool changeZoomLevelNoCheck(int32_t level, bool force);
bool changeZoomLevel(int32_t level, bool force);
bool changeRelativeZoomLevel(VRect allotted, int32_t delta);

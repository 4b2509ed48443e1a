// The Carbon and Core Foundation interfaces of the macOS layer: the
// platform's framework on a Mac, our stand-in elsewhere (built and tested
// on Linux). Nothing else in the layer differs between the two.
#pragma once

#if defined(__APPLE__)
#include <Carbon/Carbon.h>
#else
#include "standin/Carbon.h"
#endif

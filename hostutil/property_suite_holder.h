// The property suite's holder and the watch-cursor suspension the preview
// sets after it has drawn.
#pragma once

#include "../plugin/host_suites.h"
#include "auto_suite.h"

extern AutoSuite<PropertyProcs> sPSProperty;

// Sets the host's watch-cursor suspension property ('8BIM', 'wtch', index
// 0) to value and returns the host's result. Acquires sPSProperty first if
// it is empty, and lets that acquisition's exception (an unsigned 32-bit
// code) through to the caller.
OSErr PISetWatchSuspension(int32_t value);

// Releases every suite holder, as unloading the module does.
void ReleaseSuiteHolders();

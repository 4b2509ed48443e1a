// Buffer procedures for benchmarks: host buffers handed out from the heap,
// for the engine's colour-space tables.
#pragma once

#include "plugin/filter_record.h"

BufferProcs* BenchBufferProcs();

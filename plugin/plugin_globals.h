// Process globals of the plug-in. gFilterRecord, gDataHandle, gResult and
// sSPBasic are set on every call of the entry point; gParams and gData are
// valid only between LockHandles and the unlock at the end of the call.
#pragma once

#include <cstdint>

#include "filter_record.h"

struct parameterRecord;
struct dataRecord;

extern FilterRecord* gFilterRecord;
extern intptr_t* gDataHandle;
extern int16_t* gResult;
extern SPBasicSuite* sSPBasic;
extern parameterRecord* gParams;
extern dataRecord* gData;

// Creating, locking, unlocking and initialising the plug-in's two records.
// Every error code goes into the host's result slot.
#pragma once

#include "host_types.h"
#include "parameter_record.h"

void CreateParametersHandle(int32_t size);
void CreateDataHandle(int32_t size);

// Locks both handles and stores their addresses in params and data.
// Returns the code it stored (also left in the result slot); on failure
// the outputs are not usable and the caller must not touch them.
OSErr LockHandles(parameterRecord*& params, dataRecord*& data);
void UnlockHandles();

void InitParameters();
void InitData();

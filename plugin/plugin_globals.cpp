/*
 * Every global starts null until the entry point assigns it.
 */
#include "plugin_globals.h"

FilterRecord* gFilterRecord = nullptr;
intptr_t* gDataHandle = nullptr;
int16_t* gResult = nullptr;
SPBasicSuite* sSPBasic = nullptr;
parameterRecord* gParams = nullptr;
dataRecord* gData = nullptr;

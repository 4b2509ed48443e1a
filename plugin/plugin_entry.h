// The single entry point every filter module exports.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// selector: which step of a run; record: the FilterRecord (the AboutRecord
// for selector 0); data: a pointer-sized slot the host keeps between calls;
// result: where the plug-in stores its result code.
PLUGIN_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);
typedef void (*PluginMainProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);
}

// The preview's state: one process-global record, zero at load and kept
// between dialogs while the module stays loaded.
#pragma once

#include <cstdint>

#include "../plugin/descriptor_procs.h"
#include "../plugin/host_suites.h"
#include "../plugin/host_types.h"

struct proxyData {
    BufferID origBufferID;
    unsigned char* origBuffer;
    BufferID modBufferID;
    unsigned char* modBuffer;
    int32_t proxyWidth;
    int32_t proxyHeight;
    int32_t planeSize;
    int32_t zoomLevel;  // 0 = fit mode, n >= 1 = reduction factor n
    int32_t offsetH;
    int32_t offsetV;
    VPoint focalPoint;
    int32_t windowMarginH;
    int32_t windowMarginV;
    int32_t allotedWidth;
    int32_t allotedHeight;
    int32_t windowWidth;
    int32_t windowHeight;
    int32_t frameWidth;
    int32_t frameHeight;
    int32_t minFrameWidth;
    int32_t minFrameHeight;
};

extern proxyData pData;

// The persistent part of the view.
struct zoomSettings {
    int32_t zoomLevel;
    int32_t offsetH;
    int32_t offsetV;
    VPoint focalPoint;
};

// The smallest level a relative zoom-in reaches.
constexpr int32_t LOWEST_ZOOM = 1;
// The largest level the host's 16.16 inputRate can express; beyond it the
// preview shows fit mode.
constexpr int32_t HIGHEST_ZOOM = 32767;

// The preview's keys in the scripting descriptor and the registry entry.
OSErr proxyWriteScripting(WriteDescriptorProcs* procs, PIWriteDescriptor token);
OSErr proxyReadScripting(ReadDescriptorProcs* procs, PIReadDescriptor token, uint32_t key);
OSErr proxyWriteRegistry(PSActionDescriptorProcs* procs, PIActionDescriptor descriptor);
OSErr proxyReadRegistry(PSActionDescriptorProcs* procs, PIActionDescriptor descriptor);

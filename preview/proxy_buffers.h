// The preview's two buffers (the unadjusted copy fetched from the host and
// the adjusted copy) and the fetching of the unadjusted copy.
#pragma once

#include "proxy_data.h"

// Recomputes the geometry for the current level and rebuilds both buffers
// and the unadjusted copy. The adjusted copy is left for the caller's next
// refresh.
void SetupProxy();
void createProxyBuffers();
void deleteProxyBuffers();
// After the dialog has closed: the buffers and the colour-space tables go.
void unSetupProxy();

// Fetches the current input area plane by plane and writes it, reduced to
// width x height, into dst; stores the host's result in the result slot
// and stops at the first error. With dst null only planeSize is updated.
void resampleToScProxy(unsigned char* dst, int32_t width, int32_t height);

// Bytes of one preview buffer (all planes), 0 when the preview is empty.
int32_t proxyBufferBytes();
// The colour planes the preview fills: 1 for greyscale, 3 for RGB.
int16_t proxyColourPlanes();
// One locked host buffer of proxyBufferBytes(); id 0 and a null address
// when it cannot be had.
void allocateProxyBuffer(BufferID& id, unsigned char*& address);
void releaseProxyBuffer(BufferID& id, unsigned char*& address);

// The 8-bit value the preview shows for a 16-bit sample (0..32768) and
// for a 32-bit sample (linear light, shown gamma-encoded).
unsigned char proxyByteFrom16(uint16_t v);
unsigned char proxyByteFromFloat(float f);

/*
 * Builds the preview's pixel data. SetupProxy validates the zoom level, sets the geometry,
 * allocates two host buffers sized from pData.planeSize, and fills the unadjusted one by asking
 * the host for each colour plane and reducing it to 8 bits per sample. Each buffer holds its
 * planes one after another, planeSize bytes apiece, one byte per pixel. The adjusted buffer is
 * filled elsewhere, and all state lives in pData.
 */
#include "proxy_buffers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "../engine/color_luts.h"
#include "../engine/enhance_pixel.h"
#include "../plugin/host_result_codes.h"
#include "../plugin/image_modes.h"
#include "../plugin/plugin_globals.h"
#include "../plugin/rect_access.h"
#include "proxy_geometry.h"

namespace {

// A level that the geometry cannot use is brought into range as an
// absolute level change would bring it: negative levels become 1, levels
// the host's rate cannot express and levels at which the scaled filter
// rectangle has no pixels become fit mode.
int32_t usableZoomLevel(int32_t level) {
    if (level < 0) return LOWEST_ZOOM;
    if (level > HIGHEST_ZOOM) return 0;
    if (level > 1) {
        const VRect f = GetFilterRect();
        const VRect s = scaledFilterRectAt(level);
        const bool filterHasPixels = f.bottom > f.top && f.right > f.left;
        // Example: a filter rectangle 10 pixels wide at level 20 scales to width 0, so the level
        // becomes 0; a filter rectangle that is already empty keeps its level.
        if (filterHasPixels && (s.bottom <= s.top || s.right <= s.left)) return 0;
    }
    return level;
}

}  // namespace

int16_t proxyColourPlanes() { return CSPlanesFromMode(gFilterRecord->imageMode, 0); }

int32_t proxyBufferBytes() {
    // Example: four host planes and a 100 x 100 preview give 40000 bytes. Sizes beyond INT32_MAX
    // give 0, which allocateProxyBuffer treats as nothing to allocate.
    const int64_t planes = std::max<int64_t>(gFilterRecord->planes, proxyColourPlanes());
    const int64_t bytes = planes * int64_t(std::max(pData.planeSize, 0));
    return bytes > INT32_MAX ? 0 : int32_t(bytes);
}

void allocateProxyBuffer(BufferID& id, unsigned char*& address) {
    // Outputs are cleared first so that every early return reports the buffer as absent.
    id = 0;
    address = nullptr;
    const int32_t bytes = proxyBufferBytes();
    BufferProcs* procs = gFilterRecord->bufferProcs;
    if (bytes <= 0 || procs == nullptr || procs->allocateProc == nullptr ||
        procs->lockProc == nullptr || procs->freeProc == nullptr)
        return;
    BufferID newID = 0;
    if (procs->allocateProc(bytes, &newID) != noErr || newID == 0) return;
    Ptr locked = procs->lockProc(newID, true);
    if (locked == nullptr) {
        // The buffer is freed when locking fails, so no unlocked host buffer outlives the call.
        procs->freeProc(newID);
        return;
    }
    id = newID;
    address = static_cast<unsigned char*>(locked);
}

void releaseProxyBuffer(BufferID& id, unsigned char*& address) {
    BufferProcs* procs = gFilterRecord != nullptr ? gFilterRecord->bufferProcs : nullptr;
    if (id != 0 && address != nullptr && procs != nullptr) {
        if (procs->unlockProc != nullptr) procs->unlockProc(id);
        if (procs->freeProc != nullptr) procs->freeProc(id);
    }
    // Cleared in every case, so a second call finds id 0 and releases nothing.
    id = 0;
    address = nullptr;
}

void createProxyBuffers() {
    // Old buffers are released first, so repeated setups do not keep earlier allocations.
    deleteProxyBuffers();
    allocateProxyBuffer(pData.origBufferID, pData.origBuffer);
    allocateProxyBuffer(pData.modBufferID, pData.modBuffer);
}

void deleteProxyBuffers() {
    releaseProxyBuffer(pData.origBufferID, pData.origBuffer);
    releaseProxyBuffer(pData.modBufferID, pData.modBuffer);
}

void unSetupProxy() {
    deleteProxyBuffers();
    deleteColorspaceLUTs();
}

void SetupProxy() {
    pData.zoomLevel = usableZoomLevel(pData.zoomLevel);
    // The pixel work needs the colour-space tables; the dialog makes them
    // before the preview is set up, and unSetupProxy releases them.
    if (!colorspaceLUTsPresent()) createColorspaceLUTs();

    // The order matters. The dimension routines set planeSize, from which createProxyBuffers sizes
    // the buffers, and resampleToScProxy reads the input rectangle those routines store.
    gFilterRecord->inputRate = proxyInputRate(pData.zoomLevel);
    SetInRect(GetFilterRect());
    if (pData.zoomLevel == 0)
        calcScProxyDimensions();
    else
        calcZoomedProxyDimensions();
    createProxyBuffers();
    resampleToScProxy(pData.origBuffer, pData.proxyWidth, pData.proxyHeight);
}

unsigned char proxyByteFrom16(uint16_t v) {
    // Example: 32768 * 10 / 1285 = 255 and 16384 gives 127; anything that would exceed 255 is
    // capped.
    const uint32_t b = uint32_t(v) * 10u / 1285u;
    return static_cast<unsigned char>(b > 255u ? 255u : b);
}

unsigned char proxyByteFromFloat(float f) {
    if (!(f <= 1.0f)) f = 1.0f;  // also a value that is not a number
    if (f < 0.0f) f = 0.0f;
    // The clamped linear value goes through linToGamLUT, is scaled by convert255to1range and then
    // by 255, and is truncated.
    const float g = linToGamLUT(f) * convert255to1range;
    return static_cast<unsigned char>(int(255.0f * g));
}

void resampleToScProxy(unsigned char* dst, int32_t width, int32_t height) {
    if (dst != nullptr && width > 0 && height > 0) {
        const int16_t depth = gFilterRecord->depth;
        const int16_t planes = proxyColourPlanes();
        const size_t planeBytes = size_t(width) * size_t(height);
        // Float samples are shown through the colour-space tables; without
        // them the planes stay black.
        const bool readable = depth == 8 || depth == 16 || (depth == 32 && colorspaceLUTsPresent());
        std::vector<int32_t> columns(static_cast<size_t>(width));
        for (int16_t p = 0; p < planes; ++p) {
            unsigned char* out = dst + size_t(p) * planeBytes;
            // Setting one plane at a time and then calling advanceState makes the host deliver
            // that plane in inData, with inRowBytes.
            gFilterRecord->inLoPlane = p;
            gFilterRecord->inHiPlane = p;
            const VRect in = GetInRect();
            const int64_t inW = int64_t(in.right) - in.left, inH = int64_t(in.bottom) - in.top;
            gFilterRecord->inputRate = proxyInputRate(pData.zoomLevel);
            *gResult = gFilterRecord->advanceState();
            if (*gResult != noErr) return;

            const unsigned char* inData = static_cast<const unsigned char*>(gFilterRecord->inData);
            const int64_t inRowBytes = gFilterRecord->inRowBytes;
            if (inData == nullptr || inW <= 0 || inH <= 0 || !readable) {
                std::memset(out, 0, planeBytes);
                continue;
            }
            // Only 8-bit input of exactly the preview's size is copied row by row; every other
            // case is resampled.
            if (inH == height && inW == width && depth == 8) {
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(out + size_t(y) * size_t(width), inData + y * inRowBytes, size_t(width));
                continue;
            }
            // Nearest neighbour; with more than one row and column on both
            // sides the corners of input and output coincide.
            const int adj = (inH > 1 && inW > 1 && height > 1 && width > 1) ? -1 : 0;
            const double rowStep = double(inH + adj) / double(height + adj);
            const double colStep = double(inW + adj) / double(width + adj);
            for (int32_t x = 0; x < width; ++x)
                columns[size_t(x)] = int32_t(std::min<int64_t>(int64_t(x * colStep + 0.5), inW - 1));
            for (int32_t y = 0; y < height; ++y) {
                const int64_t sy = std::min<int64_t>(int64_t(y * rowStep + 0.5), inH - 1);
                const unsigned char* row = inData + sy * inRowBytes;
                unsigned char* o = out + size_t(y) * size_t(width);
                if (depth == 8) {
                    for (int32_t x = 0; x < width; ++x) o[x] = row[columns[size_t(x)]];
                } else if (depth == 16) {
                    for (int32_t x = 0; x < width; ++x) {
                        uint16_t v;
                        // memcpy reads the two-byte sample without assuming any alignment of the
                        // row.
                        std::memcpy(&v, row + size_t(columns[size_t(x)]) * 2, 2);
                        o[x] = proxyByteFrom16(v);
                    }
                } else {
                    for (int32_t x = 0; x < width; ++x) {
                        float f;
                        std::memcpy(&f, row + size_t(columns[size_t(x)]) * 4, 4);
                        o[x] = proxyByteFromFloat(f);
                    }
                }
            }
        }
    }
    // Also reached when dst is null or the size is empty, but not after a host error.
    pData.planeSize = pData.proxyWidth * pData.proxyHeight;
}

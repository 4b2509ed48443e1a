// DoFilter: walks the filter rectangle in the host's tiles, asks the host
// for each tile's pixels, adjusts them in place, and reports progress and
// checks for abort after every tile.
#include <algorithm>

#include "../engine/color_luts.h"
#include "../engine/internal_params.h"
#include "enhance_rectangle.h"
#include "enhance_workers.h"
#include "host_result_codes.h"
#include "image_modes.h"
#include "plugin_globals.h"
#include "plugin_handlers.h"
#include "rect_access.h"

namespace {

// The colour-space tables live exactly as long as one run, whichever way
// the run ends.
struct ColorspaceTablesForRun {
    ColorspaceTablesForRun() : created(createColorspaceLUTs() == noErr) {}
    ~ColorspaceTablesForRun() { deleteColorspaceLUTs(); }
    ColorspaceTablesForRun(const ColorspaceTablesForRun&) = delete;
    ColorspaceTablesForRun& operator=(const ColorspaceTablesForRun&) = delete;
    bool created;
};

// Progress in the host's 32-bit counts, scaled down when the tile count
// does not fit.
void ReportProgress(int64_t done, int64_t total) {
    const int64_t limit = 0x7fffffff;
    if (total > limit) {
        done = done * limit / total;
        total = limit;
    }
    gFilterRecord->progressProc(int32_t(done), int32_t(total));
}

void RequestPlanes(int16_t lo, int16_t hi) {
    gFilterRecord->inLoPlane = gFilterRecord->outLoPlane = lo;
    gFilterRecord->inHiPlane = gFilterRecord->outHiPlane = hi;
}

}  // namespace

void DoFilter() {
    const int16_t tileHeight = gFilterRecord->outTileHeight;
    const int16_t tileWidth = gFilterRecord->outTileWidth;
    if (tileHeight <= 0 || tileWidth <= 0) {
        *gResult = filterBadParameters;
        return;
    }
    const VRect filter = GetFilterRect();
    const int64_t rectHeight = int64_t(filter.bottom) - filter.top;
    const int64_t rectWidth = int64_t(filter.right) - filter.left;

    ColorspaceTablesForRun tables;
    if (!tables.created) {
        // Without the colour-space tables no pixel can be adjusted
        // correctly: refuse before touching any.
        *gResult = memFullErr;
        return;
    }

    const int64_t tileRows = rectHeight > 0 ? (tileHeight - 1 + rectHeight) / tileHeight : 0;
    const int64_t tileCols = rectWidth > 0 ? (tileWidth - 1 + rectWidth) / tileWidth : 0;
    gFilterRecord->inputRate = 0x10000;
    gFilterRecord->maskRate = 0x10000;
    const int64_t total = tileRows * tileCols;
    int64_t done = 0;

    calcInternalFilterParams();
    EnhanceWorkersForRun workers(rectHeight > 0 && rectWidth > 0 ? rectHeight * rectWidth : 0);

    const int16_t planes = CSPlanesFromMode(gFilterRecord->imageMode, 0);
    for (int64_t row = 0; row < tileRows; ++row) {
        for (int64_t col = 0; col < tileCols; ++col) {
            VRect tile;
            tile.top = int32_t(filter.top + row * tileHeight);
            tile.left = int32_t(filter.left + col * tileWidth);
            tile.bottom = int32_t(std::min<int64_t>(int64_t(tile.top) + tileHeight, filter.bottom));
            tile.right = int32_t(std::min<int64_t>(int64_t(tile.left) + tileWidth, filter.right));
            SetInRect(tile);
            SetOutRect(tile);
            if (gFilterRecord->haveMask) SetMaskRect(tile);

            if (planes > 2 || planes == 1) {
                RequestPlanes(0, planes > 2 ? 2 : 0);
                *gResult = gFilterRecord->advanceState();
                if (*gResult != noErr) return;
                if (planes > 2)
                    enhanceRectangle(gFilterRecord->outData, gFilterRecord->outRowBytes,
                                     gFilterRecord->maskData, gFilterRecord->maskRowBytes,
                                     GetOutRect(), gFilterRecord->depth);
                else
                    enhanceRectangle_SinglePlane(gFilterRecord->outData, gFilterRecord->outRowBytes,
                                                 gFilterRecord->maskData,
                                                 gFilterRecord->maskRowBytes, GetOutRect(),
                                                 gFilterRecord->depth);
            }
            // Multichannel and unknown modes: nothing is requested and the
            // tile keeps its pixels.

            ++done;
            ReportProgress(done, total);
            if (gFilterRecord->abortProc()) {
                *gResult = userCanceledErr;
                return;
            }
        }
    }
}

// The host's displayPixels on Windows: draws an 8-bit PSPixelMap into the
// device context the plug-in passes as its platform context, with GDI and
// without scaling (one map pixel to one device pixel). Greyscale maps are
// drawn as equal red, green and blue.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "document/display_frame.h"
#include "plugin/filter_record.h"

namespace qhost {

#if defined(_WIN32)
// Draws the source rectangle, cut to the map's bounds, with its top-left
// at (dstRow, dstCol) of the device context. Answers paramErr (-50) for a
// missing map, rectangle or context, the host-insufficient code for modes
// other than greyscale and RGB, and memFullErr when the row buffer cannot
// be had; nothing ever leaves it as an exception.
OSErr DrawPixelMapOnDevice(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                           int32_t dstCol, void* deviceContext);
#endif

// A copy of what was drawn on the device, for checking what a window
// shows: one frame in the device's coordinates that takes in every draw.
// Drawing and reading may happen on different threads.
class DeviceDrawLog {
public:
    // One draw done: counted and timed, and with keepFrame its pixels
    // copied into the frame.
    void record(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol, bool keepFrame);
    // Draws so far, and when the last one ended.
    uint64_t count() const;
    std::chrono::steady_clock::time_point lastDrawEnded() const;
    // The frame, or nullopt before the first draw; the last draw's call.
    std::optional<ImageBuffer> frame() const;
    std::optional<DisplayCall> lastCall() const;

private:
    mutable std::mutex mutex_;
    DisplayFrames frames_;
    uint64_t count_ = 0;
    std::chrono::steady_clock::time_point lastDrawEnded_{};
};

}  // namespace qhost

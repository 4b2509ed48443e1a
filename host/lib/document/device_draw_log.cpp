/*
 * Keeps a log of device draws shared between threads. record counts and times each draw and, when
 * asked, replays it into a single DisplayFrames frame. The readers return copies taken under the
 * same mutex. frames_ only sees draws made with keepFrame, so frame and lastCall reflect just
 * those draws, while count and lastDrawEnded cover every one.
 */
#include "document/device_display.h"

namespace qhost {

namespace {
// The one frame of the log; any fixed key does.
const int kDeviceKey = 0;
}  // namespace

void DeviceDrawLog::record(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                           bool keepFrame) {
    // The time is taken before locking, so waiting for a reader does not push it later.
    const auto ended = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Draw's result is not kept, so a refused draw still counts.
    if (keepFrame) frames_.Draw(source, srcRect, dstRow, dstCol, &kDeviceKey);
    ++count_;
    lastDrawEnded_ = ended;
}

std::chrono::steady_clock::time_point DeviceDrawLog::lastDrawEnded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastDrawEnded_;
}

uint64_t DeviceDrawLog::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

std::optional<ImageBuffer> DeviceDrawLog::frame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const ImageBuffer* frame = frames_.frame(&kDeviceKey);
    if (frame == nullptr) return std::nullopt;
    // Copied while locked, so the caller gets a snapshot that a later draw cannot change.
    return *frame;
}

std::optional<DisplayCall> DeviceDrawLog::lastCall() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.calls().empty()) return std::nullopt;
    return frames_.calls().back();
}

}  // namespace qhost

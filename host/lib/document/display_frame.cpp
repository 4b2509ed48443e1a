/*
 * Draws pixel maps into off-screen 8-bit RGB frames, one per context, and logs every call with its
 * result. The static callback that proc() hands out has no instance of its own, so it forwards to
 * whichever DisplayFrames was last made active. Activate returns the previous instance for
 * Restore, which lets activations nest, and a destroyed instance clears itself from that slot.
 * Draw checks the map, cuts the rectangle to the bounds and to non-negative destinations, grows
 * the frame and copies the samples.
 */
#include "document/display_frame.h"

#include <algorithm>
#include <cstring>

#include "imagefile/image_io.h"
#include "plugin/host_result_codes.h"

namespace qhost {

namespace {

// The target of DisplayPixelsCallback; null means no instance is taking draws.
DisplayFrames* gActiveDisplay = nullptr;

constexpr OSErr kParamErr = -50;
constexpr int32_t kGreyMode = plugInModeGrayScale;
constexpr int32_t kRGBMode = plugInModeRGBColor;

// Enlarges the frame to at least width x height, keeping what it shows.
void GrowFrame(ImageBuffer& frame, int32_t width, int32_t height) {
    // The frame never shrinks: each axis grows only to the larger of its old and new size.
    if (width <= frame.width && height <= frame.height) return;
    ImageBuffer grown = MakeImageBuffer(std::max(width, frame.width),
                                        std::max(height, frame.height), 8, ColorModel::RGB);
    // Old rows are copied whole to the top-left of the larger buffer, so earlier draws stay where
    // they were.
    for (int32_t y = 0; y < frame.height; ++y)
        std::memcpy(grown.row(y), frame.row(y), frame.rowBytes());
    frame = std::move(grown);
}

}  // namespace

DisplayFrames::~DisplayFrames() {
    // Leaves no pointer to a destroyed instance; the callback then answers host-insufficient
    // instead.
    if (gActiveDisplay == this) gActiveDisplay = nullptr;
}

DisplayFrames* DisplayFrames::Activate() {
    DisplayFrames* previous = gActiveDisplay;
    gActiveDisplay = this;
    return previous;
}

void DisplayFrames::Restore(DisplayFrames* previous) { gActiveDisplay = previous; }

const ImageBuffer* DisplayFrames::frame(const void* context) const {
    auto it = frames_.find(context);
    return it == frames_.end() ? nullptr : &it->second;
}

void DisplayFrames::clear() {
    frames_.clear();
    calls_.clear();
}

OSErr DisplayFrames::DisplayPixelsCallback(const PSPixelMap* source, const VRect* srcRect,
                                       int32_t dstRow, int32_t dstCol, void* platformContext) {
    DisplayFrames* self = gActiveDisplay;
    // With no active instance, the draw is refused with an error code.
    if (self == nullptr) return errPlugInHostInsufficient;
    return self->Draw(source, srcRect, dstRow, dstCol, platformContext);
}

OSErr DisplayFrames::Draw(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                          int32_t dstCol, const void* context) {
    // Every return goes through record, so refused and empty draws are logged too. A null source
    // is logged with mode -1, and a null rectangle as all zeros.
    auto record = [&](OSErr result) {
        calls_.push_back(DisplayCall{context, source ? source->imageMode : -1,
                                     srcRect ? *srcRect : VRect{0, 0, 0, 0}, dstRow, dstCol,
                                     result});
        return result;
    };
    if (source == nullptr || srcRect == nullptr || source->baseAddr == nullptr ||
        source->version < 1)
        return record(kParamErr);
    int planes = 0;
    if (source->imageMode == kGreyMode)
        planes = 1;
    else if (source->imageMode == kRGBMode)
        planes = 3;
    else
        return record(errPlugInHostInsufficient);

    // The part of the source rectangle inside the map, and of that the part
    // that lands at non-negative frame coordinates.
    const VRect& b = source->bounds;
    int64_t top = std::max(srcRect->top, b.top), left = std::max(srcRect->left, b.left);
    const int64_t bottom = std::min(srcRect->bottom, b.bottom);
    const int64_t right = std::min(srcRect->right, b.right);
    int64_t toRow = int64_t(dstRow) + (top - srcRect->top);
    int64_t toCol = int64_t(dstCol) + (left - srcRect->left);
    // Cuts off rows that would land at negative destinations: dstRow -5 with top 10 moves top to
    // 15 and the destination to row 0.
    if (toRow < 0) {
        top -= toRow;
        toRow = 0;
    }
    if (toCol < 0) {
        left -= toCol;
        toCol = 0;
    }
    // This is also true when the destination cut removes everything, which still counts as
    // success.
    if (top >= bottom || left >= right) return record(noErr);
    // Checked before growing so the int32 casts below stay in range.
    if (toRow + (bottom - top) > kMaxFrameExtent || toCol + (right - left) > kMaxFrameExtent)
        return record(kParamErr);

    // operator[] makes an empty frame for a new context, which GrowFrame then enlarges.
    ImageBuffer& frame = frames_[context];
    GrowFrame(frame, int32_t(toCol + (right - left)), int32_t(toRow + (bottom - top)));
    const uint8_t* base = static_cast<const uint8_t*>(source->baseAddr);
    for (int64_t row = top; row < bottom; ++row) {
        uint8_t* out = frame.row(int32_t(toRow + (row - top))) + size_t(toCol) * 3;
        const uint8_t* in = base + (row - b.top) * int64_t(source->rowBytes) +
                            (left - b.left) * int64_t(source->colBytes);
        for (int64_t col = left; col < right; ++col, out += 3, in += source->colBytes) {
            if (planes == 1) {
                out[0] = out[1] = out[2] = in[0];
            } else {
                out[0] = in[0];
                out[1] = in[source->planeBytes];
                // planeBytes is widened before doubling so the offset is worked out in 64 bits.
                out[2] = in[2 * int64_t(source->planeBytes)];
            }
        }
    }
    return record(noErr);
}

void WriteFrameImage(const std::string& path, const ImageBuffer& frame) { WriteImage(path, frame); }

}  // namespace qhost

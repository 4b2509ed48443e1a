// The host's displayPixels: draws an 8-bit PSPixelMap into an off-screen
// frame kept per platform context, as a dialog window would show it. A
// frame is an 8-bit RGB image that starts empty and grows to take in
// everything drawn into it; pixels never drawn are black. Greyscale maps
// are drawn as equal red, green and blue.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "plugin/filter_record.h"

namespace qhost {

struct DisplayCall {
    const void* context;
    int32_t imageMode;
    VRect srcRect;
    int32_t dstRow;
    int32_t dstCol;
    OSErr result;
};

// Frames larger than this in either direction are refused.
constexpr int32_t kMaxFrameExtent = 32767;

class DisplayFrames {
public:
    DisplayFrames() = default;
    ~DisplayFrames();
    DisplayFrames(const DisplayFrames&) = delete;
    DisplayFrames& operator=(const DisplayFrames&) = delete;

    static DisplayPixelsProc proc() { return &DisplayPixelsCallback; }
    DisplayFrames* Activate();
    static void Restore(DisplayFrames* previous);

    // The frame drawn through this context, or null when nothing was.
    const ImageBuffer* frame(const void* context) const;
    const std::vector<DisplayCall>& calls() const { return calls_; }
    void clear();

    // Draws the source rectangle of the map with its top-left at (dstRow,
    // dstCol). Modes: greyscale (1) with one plane and RGB (3) with three;
    // sample (plane p, row, col) lies at baseAddr + (row - bounds.top) *
    // rowBytes + (col - bounds.left) * colBytes + p * planeBytes. The
    // source rectangle is cut to the bounds and the destination to
    // non-negative coordinates.
    OSErr Draw(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
               const void* context);

private:
    static OSErr DisplayPixelsCallback(const PSPixelMap* source, const VRect* srcRect,
                                   int32_t dstRow, int32_t dstCol, void* platformContext);

    std::map<const void*, ImageBuffer> frames_;
    std::vector<DisplayCall> calls_;
};

// Saves a frame in the image format its path's extension names; throws
// ImageFileError on failure.
void WriteFrameImage(const std::string& path, const ImageBuffer& frame);

}  // namespace qhost

/*
 * Draws an 8-bit greyscale or RGB pixel map onto a Windows device context. The source rectangle is
 * first cut to the map's bounds, and the destination is shifted by the amount cut from the top and
 * left. The remaining samples are rearranged into a top-down 24-bit DIB in blue, green, red order,
 * which SetDIBitsToDevice copies unscaled. A failed allocation is reported as memFullErr, and a
 * zero line count from GDI as paramErr.
 */
#include "document/device_display.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {

constexpr OSErr kParamErr = -50;
constexpr OSErr kMemFullErr = -108;

}  // namespace

OSErr DrawPixelMapOnDevice(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                           int32_t dstCol, void* deviceContext) {
    if (source == nullptr || srcRect == nullptr || source->baseAddr == nullptr ||
        source->version < 1 || deviceContext == nullptr)
        return kParamErr;
    int planes = 0;
    if (source->imageMode == plugInModeGrayScale)
        planes = 1;
    else if (source->imageMode == plugInModeRGBColor)
        planes = 3;
    else
        return errPlugInHostInsufficient;

    const VRect& b = source->bounds;
    const int64_t top = std::max(srcRect->top, b.top), left = std::max(srcRect->left, b.left);
    const int64_t bottom = std::min(srcRect->bottom, b.bottom);
    const int64_t right = std::min(srcRect->right, b.right);
    // An empty cut draws nothing and still succeeds.
    if (top >= bottom || left >= right) return noErr;
    const int64_t width = right - left, height = bottom - top;
    // Larger extents are refused before the int casts the GDI call needs.
    if (width > 32767 || height > 32767) return kParamErr;
    // Shifted by the cut: srcRect.top -3 against bounds.top 0 leaves top at 0 and moves the
    // destination row down by 3.
    const int64_t toRow = int64_t(dstRow) + (top - srcRect->top);
    const int64_t toCol = int64_t(dstCol) + (left - srcRect->left);

    // A top-down 24-bit DIB: rows of blue, green, red, padded to 4 bytes.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> dib;
    try {
        // resize throws bad_alloc when the allocation fails; it is caught so no exception leaves
        // the draw.
        dib.resize(rowBytes * size_t(height));
    } catch (const std::bad_alloc&) {
        return kMemFullErr;
    }
    const uint8_t* base = static_cast<const uint8_t*>(source->baseAddr);
    const int64_t planeBytes = source->planeBytes;
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* in = base + (top + row - b.top) * int64_t(source->rowBytes) +
                            (left - b.left) * int64_t(source->colBytes);
        uint8_t* out = dib.data() + size_t(row) * rowBytes;
        for (int64_t col = 0; col < width; ++col, in += source->colBytes, out += 3) {
            if (planes == 1) {
                out[0] = out[1] = out[2] = in[0];
            } else {
                // Red from plane 0 lands in the third byte because DIB pixels are stored blue
                // first.
                out[0] = in[2 * planeBytes];
                out[1] = in[planeBytes];
                out[2] = in[0];
            }
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    // A negative height makes the DIB top-down, so its row 0 is the rectangle's top row.
    info.bmiHeader.biHeight = -LONG(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int lines = SetDIBitsToDevice(static_cast<HDC>(deviceContext), int(toCol), int(toRow),
                                        DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                                        dib.data(), &info, DIB_RGB_COLORS);
    return lines > 0 ? noErr : kParamErr;
}

}  // namespace qhost

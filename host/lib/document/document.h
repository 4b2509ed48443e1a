// document/: the document a filter runs on, the exchange of its tiles with
// the plug-in, and the frames the plug-in draws through displayPixels.
//
// The image a filter runs on: pixels in the host's sample representation,
// the host's mode number, and an optional selection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/row_store.h"
#include "image/image_buffer.h"
#include "plugin/host_types.h"

namespace qhost {

// A selection: a rectangle, optionally with a greyscale mask covering the
// whole image (0 = not selected, 255 = fully selected).
struct Selection {
    VRect bounds{0, 0, 0, 0};
    std::vector<uint8_t> mask;  // empty, or width * height bytes
    // A mask read as the filter goes, instead of `mask`.
    std::shared_ptr<MaskRows> maskRows;
    bool hasMask() const { return !mask.empty() || maskRows != nullptr; }
};

struct Document {
    // The image's shape and, unless `rows` is set, its pixels.
    ImageBuffer image;
    // Where the rows are when the image is not held whole (image.pixels
    // is then empty).
    std::shared_ptr<RowStore> rows;
    int16_t mode = 3;
    std::optional<Selection> selection;

    int32_t width() const { return image.width; }
    int32_t height() const { return image.height; }
    int depth() const { return image.depth; }
    int planes() const { return image.colorChannels + image.alphaChannels; }
    int bytesPerSample() const { return image.depth / 8; }
    size_t rowBytes() const { return size_t(image.width) * size_t(planes()) * size_t(bytesPerSample()); }
    // The rectangle a filter works on: the selection's bounds, or the
    // whole image.
    VRect filterRect() const;
    bool hasMask() const { return selection && selection->hasMask(); }
};

// The host's mode number for a colour model at a depth; -1 when the host
// has no such mode (for example CMYK at 32 bits).
int16_t HostModeFor(ColorModel model, int depth);

// Makes a document of an image in the mode its colour model and depth
// give. Throws std::runtime_error when the host has no such mode.
Document MakeDocument(ImageBuffer image);

// A rectangular selection; throws std::runtime_error naming the problem
// when it does not lie within the image or is empty.
Selection RectangleSelection(const Document& doc, VRect bounds);
// A selection from a greyscale mask image of the document's size; its
// bounds are those of the non-zero mask samples.
Selection MaskSelection(const Document& doc, const ImageBuffer& mask);

}  // namespace qhost

/*
 * Builds documents and selections from image buffers. MakeDocument accepts an image only when
 * HostModeFor finds a host mode for its colour model and depth, and throws otherwise.
 * RectangleSelection and MaskSelection check a selection against the document's size and give it
 * bounds, which filterRect then returns in place of the whole image. VRect fields run top, left,
 * bottom, right, with bottom and right exclusive.
 */
#include "document/document.h"

#include <algorithm>
#include <stdexcept>

#include "plugin/filter_record.h"

namespace qhost {

VRect Document::filterRect() const {
    if (selection) return selection->bounds;
    return VRect{0, 0, image.height, image.width};
}

int16_t HostModeFor(ColorModel model, int depth) {
    switch (model) {
        case ColorModel::Grey:
            // -1 marks an unsupported depth; CMYK and Lab stop at 16 bits.
            return depth == 8 ? plugInModeGrayScale : depth == 16 ? plugInModeGray16
                                                     : depth == 32 ? plugInModeGray32 : -1;
        case ColorModel::RGB:
            return depth == 8 ? plugInModeRGBColor : depth == 16 ? plugInModeRGB48
                                                    : depth == 32 ? plugInModeRGB96 : -1;
        case ColorModel::CMYK:
            return depth == 8 ? plugInModeCMYKColor : depth == 16 ? plugInModeCMYK64 : -1;
        case ColorModel::Lab:
            return depth == 8 ? plugInModeLabColor : depth == 16 ? plugInModeLab48 : -1;
    }
    // Reached only for a model value outside the four listed.
    return -1;
}

Document MakeDocument(ImageBuffer image) {
    int16_t mode = HostModeFor(image.model, image.depth);
    if (mode < 0)
        throw std::runtime_error(std::string(ColorModelName(image.model)) + " images at " +
                                 std::to_string(image.depth) + " bits are not supported");
    Document doc;
    doc.image = std::move(image);
    doc.mode = mode;
    return doc;
}

Selection RectangleSelection(const Document& doc, VRect r) {
    // The rectangle must be non-empty and inside the image. The message gives left,top
    // widthxheight, so {top 10, left 20, bottom 30, right 60} reads "20,10 40x20".
    if (r.top < 0 || r.left < 0 || r.bottom > doc.height() || r.right > doc.width() ||
        r.top >= r.bottom || r.left >= r.right)
        throw std::runtime_error("the selection " + std::to_string(r.left) + "," +
                                 std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
                                 "x" + std::to_string(r.bottom - r.top) +
                                 " does not lie within the " + std::to_string(doc.width()) + "x" +
                                 std::to_string(doc.height()) + " image");
    Selection s;
    s.bounds = r;
    return s;
}

Selection MaskSelection(const Document& doc, const ImageBuffer& mask) {
    if (mask.width != doc.width() || mask.height != doc.height())
        throw std::runtime_error("the mask is " + std::to_string(mask.width) + "x" +
                                 std::to_string(mask.height) + ", the image " +
                                 std::to_string(doc.width()) + "x" + std::to_string(doc.height()));
    if (mask.model != ColorModel::Grey || mask.depth != 8 || mask.alphaChannels != 0)
        throw std::runtime_error("the mask must be an 8-bit greyscale image without alpha");
    Selection s;
    // The whole mask is kept at the image's size; it is not cropped to the bounds.
    s.mask.assign(mask.pixels.begin(), mask.pixels.end());
    int32_t top = mask.height, left = mask.width, bottom = 0, right = 0;
    for (int32_t y = 0; y < mask.height; ++y) {
        // Rows are taken as width bytes apart.
        const uint8_t* row = s.mask.data() + size_t(y) * size_t(mask.width);
        for (int32_t x = 0; x < mask.width; ++x) {
            // Any non-zero byte counts as selected when finding the bounds.
            if (row[x] == 0) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
            left = std::min(left, x);
            right = std::max(right, x + 1);
        }
    }
    // bottom stays 0 only when no byte was non-zero.
    if (bottom == 0) throw std::runtime_error("the mask selects nothing");
    // The tightest half-open box: a single set byte at x 3, y 2 gives {2, 3, 3, 4}.
    s.bounds = VRect{top, left, bottom, right};
    return s;
}

}  // namespace qhost

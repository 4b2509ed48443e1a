/*
 * Checks whether an image of a given shape can be held in memory, builds zero-filled buffers of
 * that shape and checks existing buffers for consistency. The private LayoutProblem runs every
 * shape check against a byte limit: ImageLayoutProblem passes kMaxImageBytes, while
 * RowLayoutProblem passes no total limit and then bounds a single row by kMaxRowBytes instead.
 * MakeImageBuffer turns a non-empty problem text into std::invalid_argument before allocating
 * anything.
 */
#include "image/image_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace qhost {

namespace {

// Extra channels are accepted from 0 up to and including this count.
constexpr int kMaxAlphaChannels = 64;

std::string SizeText(uint64_t bytes) {
    // Shown to one decimal: 4294967296 bytes reads "4.0 GiB".
    const double gib = double(bytes) / double(uint64_t(1) << 30);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f GiB", gib);
    return text;
}

}  // namespace

int ColorChannelsOf(ColorModel model) {
    switch (model) {
        case ColorModel::Grey: return 1;
        case ColorModel::RGB: return 3;
        case ColorModel::CMYK: return 4;
        case ColorModel::Lab: return 3;
    }
    return 0;
}

const char* ColorModelName(ColorModel model) {
    switch (model) {
        case ColorModel::Grey: return "greyscale";
        case ColorModel::RGB: return "RGB";
        case ColorModel::CMYK: return "CMYK";
        case ColorModel::Lab: return "Lab";
    }
    return "unknown";
}

uint64_t ImageByteSize(int64_t width, int64_t height, int depth, int channels) {
    // Does no overflow or range check, so callers pass only layouts that LayoutProblem accepted;
    // 100 x 50 RGB at depth 16 gives 100 * 50 * 3 * 2 = 30000 bytes.
    return uint64_t(width) * uint64_t(height) * uint64_t(channels) * uint64_t(depth / 8);
}

namespace {

// The checks run in a fixed order and the first failing one gives the text; an empty string means
// the shape fits within `limit`.
std::string LayoutProblem(int64_t width, int64_t height, int depth, ColorModel model, int alphaChannels,
                          uint64_t limit) {
    if (width <= 0 || height <= 0)
        return "image size " + std::to_string(width) + " x " + std::to_string(height) +
               " is empty or negative";
    if (depth != 8 && depth != 16 && depth != 32)
        return "unsupported depth of " + std::to_string(depth) + " bits";
    if (alphaChannels < 0 || alphaChannels > kMaxAlphaChannels)
        return "unsupported number of extra channels (" + std::to_string(alphaChannels) + ")";
    const int channels = ColorChannelsOf(model) + alphaChannels;
    // Each factor is below 2^31 (width, height) or tiny, so the product of
    // width and height fits; check against the limit before multiplying on.
    if (width > INT32_MAX || height > INT32_MAX)
        return "image size " + std::to_string(width) + " x " + std::to_string(height) +
               " is too large";
    const uint64_t area = uint64_t(width) * uint64_t(height);
    // Never zero here, since depth is at least 8 and every model has at least one colour channel,
    // so the division below is defined.
    const uint64_t perPixel = uint64_t(channels) * uint64_t(depth / 8);
    // Comparing against limit / perPixel keeps area * perPixel from overflowing; with the 4 GiB
    // limit and 8-bit RGB (perPixel 3), 40000 x 40000 = 1.6e9 exceeds 1431655765 and is refused.
    if (area > limit / perPixel) {
        // Computed in long double so the size shown in the message is right even where the 64-bit
        // product would wrap.
        const long double bytes = (long double)area * (long double)perPixel;
        return "image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels needs " + SizeText(uint64_t(std::min<long double>(bytes, 1.8e19L))) +
               ", more than the " + SizeText(limit) + " limit";
    }
    return {};
}

}  // namespace

std::string ImageLayoutProblem(int64_t width, int64_t height, int depth, ColorModel model,
                               int alphaChannels) {
    return LayoutProblem(width, height, depth, model, alphaChannels, kMaxImageBytes);
}

std::string RowLayoutProblem(int64_t width, int64_t height, int depth, ColorModel model, int alphaChannels) {
    // Only the 64-bit range bounds the whole image here; the per-row limit below takes the place
    // of the total one.
    std::string problem = LayoutProblem(width, height, depth, model, alphaChannels, UINT64_MAX);
    if (!problem.empty()) return problem;
    // A height of one gives the bytes of a single packed row.
    const uint64_t rowBytes = ImageByteSize(width, 1, depth, ColorChannelsOf(model) + alphaChannels);
    if (rowBytes > kMaxRowBytes)
        return "image rows of " + std::to_string(width) + " pixels need " + SizeText(rowBytes) + " each, more than the " +
               SizeText(kMaxRowBytes) + " limit";
    return {};
}

ImageBuffer MakeImageBuffer(int32_t width, int32_t height, int depth, ColorModel model,
                            int alphaChannels) {
    const std::string problem = ImageLayoutProblem(width, height, depth, model, alphaChannels);
    if (!problem.empty()) throw std::invalid_argument(problem);
    ImageBuffer image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.model = model;
    image.colorChannels = ColorChannelsOf(model);
    image.alphaChannels = alphaChannels;
    // The shape has passed the kMaxImageBytes check, so the byte count fits in size_t and the
    // storage starts zeroed.
    image.pixels = PixelStorage(size_t(ImageByteSize(width, height, depth, image.channels())));
    return image;
}

std::string ImageBufferProblem(const ImageBuffer& image) {
    std::string problem =
        ImageLayoutProblem(image.width, image.height, image.depth, image.model, image.alphaChannels);
    if (!problem.empty()) return problem;
    // Catches buffers whose channel count was set apart from their model.
    if (image.colorChannels != ColorChannelsOf(image.model))
        return std::string("a ") + ColorModelName(image.model) + " image cannot have " +
               std::to_string(image.colorChannels) + " colour channels";
    const uint64_t expected = ImageByteSize(image.width, image.height, image.depth, image.channels());
    // The storage must match the shape exactly; any extra or missing byte is reported.
    if (uint64_t(image.pixels.size()) != expected)
        return "pixel storage holds " + std::to_string(image.pixels.size()) + " bytes, " +
               std::to_string(expected) + " expected";
    return {};
}

}  // namespace qhost

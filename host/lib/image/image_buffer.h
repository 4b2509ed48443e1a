// image/: an image in memory: its samples in the host's representation,
// the storage behind them, and the gate that publishes finished rows to
// a writer on another thread.
//
// An image held in memory by the substitute host: interleaved samples,
// rows packed without padding, in the host's own sample representation.
//
//   depth 8   uint8_t   0..255
//   depth 16  uint16_t  0..32768 (the host's 16-bit range, not 0..65535)
//   depth 32  float     as stored (nominally 0..1)
//
// Lab: L spans the full range, a and b are offset so that the neutral axis
// sits at 128 (8-bit) or 16384 (16-bit). CMYK: ink amounts as a TIFF file
// stores them (0 = no ink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/pixel_storage.h"

namespace qhost {

enum class ColorModel { Grey, RGB, CMYK, Lab };

// Colour channels of a model: 1, 3, 4, 3.
int ColorChannelsOf(ColorModel model);
// "greyscale", "RGB", "CMYK", "Lab".
const char* ColorModelName(ColorModel model);

// Decoded images larger than this are refused rather than allocated. The
// fuzzing build lowers it to stay within the fuzzer's memory limit.
#ifndef QUILLANTRIX_MAX_IMAGE_BYTES
#define QUILLANTRIX_MAX_IMAGE_BYTES (uint64_t(4) << 30)  // 4 GiB
#endif
constexpr uint64_t kMaxImageBytes = QUILLANTRIX_MAX_IMAGE_BYTES;
// One decoded row of an image read a band at a time may not be larger.
constexpr uint64_t kMaxRowBytes = kMaxImageBytes / 16;

struct ImageBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 8;  // 8, 16 or 32
    ColorModel model = ColorModel::RGB;
    int colorChannels = 3;
    int alphaChannels = 0;
    PixelStorage pixels;

    int channels() const { return colorChannels + alphaChannels; }
    size_t bytesPerSample() const { return size_t(depth / 8); }
    size_t pixelBytes() const { return size_t(channels()) * bytesPerSample(); }
    size_t rowBytes() const { return size_t(width) * pixelBytes(); }
    size_t sampleCount() const { return size_t(width) * size_t(height) * size_t(channels()); }

    uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * rowBytes(); }
    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * rowBytes(); }
    // Typed view of the samples; T must match the depth (uint8_t, uint16_t, float).
    template <typename T> T* samples() { return reinterpret_cast<T*>(pixels.data()); }
    template <typename T> const T* samples() const { return reinterpret_cast<const T*>(pixels.data()); }
};

// Why an image of this shape cannot be held, or an empty string when it can:
// sizes must be positive, the depth 8, 16 or 32, the alpha count 0..64, and
// the decoded size (computed in 64 bits) at most kMaxImageBytes.
std::string ImageLayoutProblem(int64_t width, int64_t height, int depth, ColorModel model,
                               int alphaChannels);

// As ImageLayoutProblem, but for an image that is never held whole (read,
// filtered and written a band of rows at a time): no limit on its decoded
// size, only on the size of one row (kMaxRowBytes).
std::string RowLayoutProblem(int64_t width, int64_t height, int depth, ColorModel model, int alphaChannels);

// Decoded size in bytes of a valid layout (see ImageLayoutProblem).
uint64_t ImageByteSize(int64_t width, int64_t height, int depth, int channels);

// A zero-filled image of the given shape (its memory is not written); throws std::invalid_argument with
// ImageLayoutProblem's text when the shape cannot be held.
ImageBuffer MakeImageBuffer(int32_t width, int32_t height, int depth, ColorModel model,
                            int alphaChannels = 0);

// Why an existing buffer is inconsistent (channel count not matching the
// model, pixel storage of the wrong size, ...), or an empty string.
std::string ImageBufferProblem(const ImageBuffer& image);

}  // namespace qhost

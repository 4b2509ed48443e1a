#include "image/float_range.h"

namespace qhost {

uint64_t PixelsOutsideUnitRange(const ImageBuffer& image) {
    if (image.depth != 32) return 0;
    const size_t channels = size_t(image.channels());
    const size_t colour = size_t(image.colorChannels);
    const size_t pixels = size_t(image.width) * size_t(image.height);
    const float* samples = image.samples<float>();
    uint64_t outside = 0;
    for (size_t p = 0; p < pixels; ++p) {
        bool out = false;
        for (size_t c = 0; c < colour; ++c) {
            const float v = samples[p * channels + c];
            out = out || !(v >= 0.0f && v <= 1.0f);
        }
        outside += out ? 1 : 0;
    }
    return outside;
}

}  // namespace qhost

#include "image/float_range.h"

namespace qhost {

uint64_t PixelsOutsideUnitRange(const float* samples, size_t pixels, int channelCount, int colourCount) {
    const size_t channels = size_t(channelCount);
    const size_t colour = size_t(colourCount);
    if (channels == colour) {
        // Most images hold no value outside the range: one pass without
        // branches, which the compiler makes a vector loop, says so.
        const size_t count = pixels * channels;
        unsigned bad = 0;
        for (size_t i = 0; i < count; ++i) {
            const float v = samples[i];
            bad |= unsigned(v < 0.0f) | unsigned(v > 1.0f) | unsigned(v != v);
        }
        if (bad == 0) return 0;
    }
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

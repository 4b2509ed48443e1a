// Makes a large benchmark image from a sample photograph: the photograph
// repeated in mirrored tiles (so there are no hard seams) to the requested
// size, at 8 or 16 bits or as 32-bit float, written in the format the
// output's extension names.
//   make_bench_image PHOTO OUT WIDTH HEIGHT DEPTH
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_bench_image PHOTO OUT WIDTH HEIGHT DEPTH\n");
        return 1;
    }
    try {
        const qhost::ImageBuffer photo = qhost::ReadImage(argv[1]);
        if (photo.depth != 8 || photo.model != qhost::ColorModel::RGB) {
            std::fprintf(stderr, "make_bench_image: the photograph must be 8-bit RGB\n");
            return 1;
        }
        const int32_t width = std::atoi(argv[3]);
        const int32_t height = std::atoi(argv[4]);
        const int depth = std::atoi(argv[5]);
        qhost::ImageBuffer out = qhost::MakeImageBuffer(width, height, depth, qhost::ColorModel::RGB);
        const int pc = photo.channels();
        for (int32_t y = 0; y < height; ++y) {
            int32_t ty = y / photo.height, sy = y % photo.height;
            if (ty % 2) sy = photo.height - 1 - sy;
            const uint8_t* srow = photo.row(sy);
            for (int32_t x = 0; x < width; ++x) {
                int32_t tx = x / photo.width, sx = x % photo.width;
                if (tx % 2) sx = photo.width - 1 - sx;
                for (int c = 0; c < 3; ++c) {
                    const unsigned v = srow[size_t(sx) * size_t(pc) + size_t(c)];
                    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c);
                    if (depth == 8)
                        out.pixels[i] = uint8_t(v);
                    else if (depth == 16)
                        out.samples<uint16_t>()[i] = uint16_t((v * 32768u + 127u) / 255u);
                    else
                        out.samples<float>()[i] = float(v) / 255.0f;
                }
            }
        }
        qhost::WriteImage(argv[2], out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_image: %s\n", e.what());
        return 1;
    }
    return 0;
}

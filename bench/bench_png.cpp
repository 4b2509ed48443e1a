/*
 * Decodes a PNG of any stored format into tightly packed 8-bit RGB through libpng's simplified
 * API, returning the size through the out-parameters. On failure it throws std::runtime_error
 * carrying libpng's message.
 */
#include "bench_png.h"

#include <png.h>

#include <stdexcept>

std::vector<uint8_t> readPngRgb8(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path + ": " + image.message);
    }
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

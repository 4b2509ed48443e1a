// TIFF files made with libtiff itself for the TIFF tests: every layout the
// reader accepts, with the samples as a file stores them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <tiffio.h>

#include "image/image_buffer.h"

namespace imageio_test {

// The image's samples as a TIFF file stores them: 16-bit samples on
// 0..65535, CIELab's a* and b* as signed values.
std::vector<uint8_t> FileSamples(const qhost::ImageBuffer& image);

struct Variant {
    const char* name;
    bool tiled;
    bool separate;
    uint32_t rowsPerStrip;  // strips only
    uint16_t compression;
    uint16_t extraKind;
    bool bigEndian = false;  // else little-endian
};

void PrintTo(const Variant& variant, std::ostream* out);

// Writes the image with libtiff itself in the variant's layout.
void WriteVariant(const std::string& path, const qhost::ImageBuffer& image, const Variant& variant);

// The bytes as a zlib stream (TIFF's Deflate compression).
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw);

}  // namespace imageio_test

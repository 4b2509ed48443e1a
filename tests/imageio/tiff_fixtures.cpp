/*
 * Builds TIFF files for the tests with libtiff directly. FileSamples turns an image's host samples
 * into the values a TIFF file stores, and WriteVariant passes those through libtiff in one
 * variant's layout: strips or 16-pixel tiles, contiguous or one plane per sample, any compression,
 * either byte order. Deflated makes zlib streams for tests that write raw compressed strips
 * themselves.
 */
#include "tiff_fixtures.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_tiff_tags.h"

using namespace qhost;

namespace imageio_test {

// Works on a copy of the pixel bytes, one sample at a time; 32-bit samples and 8-bit samples other
// than CIELab a* and b* are left as they are.
std::vector<uint8_t> FileSamples(const ImageBuffer& image) {
    std::vector<uint8_t> bytes(image.pixels.begin(), image.pixels.end());
    const size_t channels = size_t(image.channels());
    for (size_t i = 0; i < image.sampleCount(); ++i) {
        // Channels 1 and 2 of a Lab pixel are a* and b*; flipping the top bit turns the host's
        // offset value into the file's signed one, e.g. 8-bit 0x80 becomes 0x00, zero as a signed
        // byte.
        const bool ab = image.model == ColorModel::Lab && (i % channels == 1 || i % channels == 2);
        if (image.depth == 8 && ab) bytes[i] = uint8_t(bytes[i] ^ 0x80);
        if (image.depth == 16) {
            uint16_t v;
            std::memcpy(&v, &bytes[2 * i], 2);
            // 16-bit samples are first rescaled to the file's 0..65535 range, then a* and b* get
            // the same top-bit flip at 16 bits.
            v = FileFromHost16(v);
            if (ab) v ^= 0x8000;
            std::memcpy(&bytes[2 * i], &v, 2);
        }
    }
    return bytes;
}

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

void WriteVariant(const std::string& path, const ImageBuffer& image, const Variant& variant) {
    // libtiff's "b" and "l" mode letters choose big- or little-endian byte order.
    TIFF* tif = TIFFOpen(path.c_str(), variant.bigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    const uint16_t spp = uint16_t(image.channels());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(image.depth));
    // 32-bit samples are written as IEEE floats, all other depths as unsigned integers.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(image.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, qhost::PhotometricOf(image.model));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(variant.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, variant.compression);
    if (image.alphaChannels) {
        // Every alpha channel is given the variant's ExtraSamples kind.
        std::vector<uint16_t> kinds(size_t(image.alphaChannels), variant.extraKind);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(kinds.size()), kinds.data());
    }
    const std::vector<uint8_t> file = FileSamples(image);
    const size_t bps = image.bytesPerSample();
    const size_t pixel = image.pixelBytes();
    // Address of sample s of pixel (x, y) in the file samples; with contiguous planes s is always
    // 0 and unit spans the whole pixel.
    auto sampleAt = [&](uint32_t x, uint32_t y, uint16_t s) {
        return file.data() + size_t(y) * image.rowBytes() + x * pixel + s * bps;
    };
    // With separate planes every pixel is visited once per plane, copying just that plane's sample
    // each time.
    const uint16_t planes = variant.separate ? spp : 1;
    const size_t unit = variant.separate ? bps : pixel;  // bytes per pixel within one plane
    if (variant.tiled) {
        const uint32_t tile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> buffer(tile * tile * unit);
        for (uint16_t s = 0; s < planes; ++s)
            for (uint32_t y = 0; y < uint32_t(image.height); y += tile)
                for (uint32_t x = 0; x < uint32_t(image.width); x += tile) {
                    // Tiles on the right and bottom edges reach past the image; their unused part
                    // holds a fixed 0xAB byte rather than whatever the previous tile left.
                    std::fill(buffer.begin(), buffer.end(), 0xAB);
                    for (uint32_t r = 0; r < tile && y + r < uint32_t(image.height); ++r)
                        for (uint32_t c = 0; c < tile && x + c < uint32_t(image.width); ++c)
                            std::memcpy(&buffer[(r * tile + c) * unit], sampleAt(x + c, y + r, s), unit);
                    ASSERT_GE(TIFFWriteTile(tif, buffer.data(), x, y, 0, s), 0);
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, variant.rowsPerStrip);
        std::vector<uint8_t> row(size_t(image.width) * unit);
        for (uint16_t s = 0; s < planes; ++s)
            for (uint32_t y = 0; y < uint32_t(image.height); ++y) {
                for (uint32_t x = 0; x < uint32_t(image.width); ++x)
                    std::memcpy(&row[x * unit], sampleAt(x, y, s), unit);
                // Scanlines go in increasing row order within a plane, and plane after plane, the
                // order libtiff needs when writing scanlines.
                ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, s), 0);
            }
    }
    TIFFClose(tif);
}

// compress2 at level 9 into a buffer sized by compressBound, then cut down to the stream's real
// length.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

}  // namespace imageio_test

// PNG files: round trips at 8 and 16 bits for the four layouts, the sample
// photograph compared with libpng's own decoding, expanded palette and
// low-depth images, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <png.h>
#include <zlib.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// One of the eight round-trip layouts, the test parameter.
struct Shape {
    int depth;
    ColorModel model;
    int alpha;
};

class PngRoundTrip : public ImageFileTest, public ::testing::WithParamInterface<Shape> {};

// Lets gtest print a parameter by its layout name rather than by its raw bytes.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << ShapeName(shape.depth, shape.model, shape.alpha);
}

// Appends one chunk: the big-endian length of the data alone, then the type and data, then the
// CRC-32 of type and data together, as PNG requires.
void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = uint32_t(data.size());
    for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(length >> shift));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(crc >> shift));
}

// PNG stores every integer field big-endian, most significant byte first.
std::vector<uint8_t> Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A PNG built chunk by chunk: rows are the unfiltered row bytes, each gets
// filter type 0. Extra chunks go between IHDR and IDAT.
std::vector<uint8_t> HandMadePng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                 const std::vector<std::vector<uint8_t>>& rows,
                                 const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {}) {
    // The fixed 8-byte PNG signature.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header = Be32(width);
    const std::vector<uint8_t> h = Be32(height);
    header.insert(header.end(), h.begin(), h.end());
    // The rest of IHDR: bit depth and colour type, then compression, filter and interlace all 0,
    // so these files are never interlaced.
    header.insert(header.end(), {bitDepth, colorType, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    // Chunks such as PLTE and tRNS have to come before IDAT for a reader to accept them, which is
    // why they go here.
    for (const auto& chunk : extra) PutChunk(png, chunk.first, chunk.second);
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        // Filter byte 0 (None) before each row leaves the bytes as given, so every row must
        // already hold its full byte count, padding bits included.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives room for the worst case; size is then cut to what compress2 produced.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> compressed(size);
    compress2(compressed.data(), &size, raw.data(), uLong(raw.size()), 9);
    compressed.resize(size);
    // All the image data goes in one IDAT chunk, followed by an empty IEND of 12 bytes.
    PutChunk(png, "IDAT", compressed);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace

TEST_P(PngRoundTrip, KeepsEverySampleAndTheShape) {
    const ImageBuffer image = PatternImage(17, 9, GetParam().depth, GetParam().model, GetParam().alpha);
    const std::string path = scratch.file("image.png");
    WriteImage(path, image);
    EXPECT_TRUE(SameImage(image, ReadImage(path)));
}

INSTANTIATE_TEST_SUITE_P(AllShapes, PngRoundTrip,
                         ::testing::Values(Shape{8, ColorModel::Grey, 0}, Shape{16, ColorModel::Grey, 0},
                                           Shape{8, ColorModel::Grey, 1}, Shape{16, ColorModel::Grey, 1},
                                           Shape{8, ColorModel::RGB, 0}, Shape{16, ColorModel::RGB, 0},
                                           Shape{8, ColorModel::RGB, 1}, Shape{16, ColorModel::RGB, 1}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return ShapeName(info.param.depth, info.param.model, info.param.alpha);
                         });

TEST_F(ImageFileTest, EveryHostValueSurvivesA16BitPng) {
    // A 16-bit grey row 32769 pixels wide holds each host value 0..32768 once, in host byte order;
    // the uint16_t loop ends because 32769 still fits in it.
    ImageBuffer image = MakeImageBuffer(32769, 1, 16, ColorModel::Grey);
    for (uint16_t v = 0; v <= 32768; ++v) std::memcpy(image.pixels.data() + 2 * v, &v, 2);
    WriteImage(scratch.file("all.png"), image);
    EXPECT_TRUE(SameImage(image, ReadImage(scratch.file("all.png"))));
}

TEST_F(ImageFileTest, SamplePhotographMatchesLibpngsOwnDecoding) {
    // The shape is pinned first, so the pixel comparison below is between like layouts.
    const ImageBuffer photo = ReadImage(SamplePhotograph());
    ASSERT_EQ(photo.width, 451);
    ASSERT_EQ(photo.height, 300);
    ASSERT_EQ(photo.depth, 8);
    ASSERT_EQ(photo.model, ColorModel::RGB);
    ASSERT_EQ(photo.alphaChannels, 0);

    // libpng's simplified API needs a zeroed png_image with its version set before begin_read.
    png_image reference;
    std::memset(&reference, 0, sizeof reference);
    reference.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&reference, SamplePhotograph().c_str()));
    // PNG_FORMAT_RGB makes libpng deliver packed 8-bit RGB; a stride of 0 means packed rows, the
    // size PNG_IMAGE_SIZE gives.
    reference.format = PNG_FORMAT_RGB;
    PixelStorage pixels(PNG_IMAGE_SIZE(reference));
    ASSERT_TRUE(png_image_finish_read(&reference, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(photo.pixels, pixels);

    // And it goes through every writer unchanged.
    for (const char* name : {"cat.png", "cat.tif", "cat.ppm", "cat.pam"}) {
        WriteImage(scratch.file(name), photo);
        EXPECT_TRUE(SameImage(photo, ReadImage(scratch.file(name)))) << name;
    }
}

TEST_F(ImageFileTest, Reads16BitPngBigEndianIntoTheHostRange) {
    const std::string path = scratch.file("grey16.png");
    // One 3-pixel row of big-endian 16-bit samples: 0x0102, 0x8000 and 0xFFFF.
    WriteBytes(path, HandMadePng(3, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x01, 0x02, 0x80, 0x00, 0xff, 0xff}}));
    const ImageBuffer image = ReadImage(path);
    ASSERT_EQ(image.depth, 16);
    uint16_t samples[3];
    std::memcpy(samples, image.pixels.data(), 6);
    // 0x8000 reads as 16384 and 0xFFFF as 32768, so file values are scaled onto the host's
    // 0..32768 range; 0x0102 is checked through the same conversion function rather than a fixed
    // number.
    EXPECT_EQ(samples[0], HostFromFile16(0x0102));
    EXPECT_EQ(samples[1], 16384);
    EXPECT_EQ(samples[2], 32768);
}

TEST_F(ImageFileTest, ExpandsPaletteAndLowDepthPngs) {
    const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    WriteBytes(scratch.file("palette.png"),
               HandMadePng(4, 1, 2, PNG_COLOR_TYPE_PALETTE, {{0b00011000}}, {{"PLTE", palette}}));
    const ImageBuffer rgb = ReadImage(scratch.file("palette.png"));
    EXPECT_EQ(rgb.model, ColorModel::RGB);
    EXPECT_EQ(rgb.alphaChannels, 0);
    EXPECT_EQ(rgb.pixels, (PixelStorage{10, 20, 30, 40, 50, 60, 70, 80, 90, 10, 20, 30}));

    WriteBytes(scratch.file("palette_alpha.png"),
               HandMadePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 2}}, {{"PLTE", palette}, {"tRNS", {255, 128}}}));
    const ImageBuffer rgba = ReadImage(scratch.file("palette_alpha.png"));
    EXPECT_EQ(rgba.alphaChannels, 1);
    EXPECT_EQ(rgba.pixels, (PixelStorage{40, 50, 60, 128, 70, 80, 90, 255}));

    // One-bit grey 10100000: ones expand to 255 and zeros to 0 in 8-bit grey.
    WriteBytes(scratch.file("bilevel.png"), HandMadePng(8, 1, 1, PNG_COLOR_TYPE_GRAY, {{0b10100000}}));
    const ImageBuffer grey = ReadImage(scratch.file("bilevel.png"));
    EXPECT_EQ(grey.model, ColorModel::Grey);
    EXPECT_EQ(grey.depth, 8);
    EXPECT_EQ(grey.pixels, (PixelStorage{255, 0, 255, 0, 0, 0, 0, 0}));
}

TEST_F(ImageFileTest, DamagedPngsGiveClearErrorsAndPrintNothing) {
    const std::vector<uint8_t> photo = ReadBytes(SamplePhotograph());
    std::vector<uint8_t> badCrc = photo;
    // Flipping bits of a byte in the middle of the file leaves the file's size unchanged and is
    // expected to be reported as a CRC mismatch.
    badCrc[photo.size() / 2] ^= 0x55;
    const std::vector<uint8_t> small = HandMadePng(2, 2, 8, PNG_COLOR_TYPE_GRAY, {{1, 2}, {3, 4}});
    // 100000 x 100000 RGB is 30 billion bytes, beyond the 4 GiB limit named in the expected
    // message, though only one row of data follows.
    std::vector<uint8_t> huge = HandMadePng(100000, 100000, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3}});
    // 30000 x 30000 grey is 900 million bytes, within the limit, so its single row of data is
    // reported as truncated rather than refused for size.
    std::vector<uint8_t> largeButShort = HandMadePng(30000, 30000, 8, PNG_COLOR_TYPE_GRAY, {{1}});

    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        const char* fragment;
    };
    // Dropping the last 12 bytes of the small file removes exactly its empty IEND chunk; the
    // signature alone ends before IHDR.
    const Case cases[] = {
        {"half.png", std::vector<uint8_t>(photo.begin(), photo.begin() + long(photo.size() / 2)), "is truncated"},
        {"no_iend.png", std::vector<uint8_t>(small.begin(), small.end() - 12), "is truncated"},
        {"signature_only.png", std::vector<uint8_t>(photo.begin(), photo.begin() + 8), "is truncated"},
        {"bad_crc.png", badCrc, "CRC"},
        {"huge.png", huge, "more than the 4.0 GiB limit"},
        {"large_but_short.png", largeButShort, "is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(c.name);
        WriteBytes(path, c.content);
        ::testing::internal::CaptureStderr();
        // stderr is captured around the read, so anything libpng prints instead of passing into
        // the message shows up below.
        const std::string message = ReadErrorOf(path);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // Each message must quote the path, carry the case's fragment and fit on one line.
        EXPECT_NE(message.find(QuotedPath(path)), std::string::npos) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(printed, "");
    }
}

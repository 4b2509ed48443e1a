// Binary netpbm files: round trips at every depth and layout each format
// holds, hand-made files checking byte order, comments, maxval rescaling
// and PFM's row order, and the exact bytes written.
#include <gtest/gtest.h>

#include <cstring>

#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// One round-trip case: the extension WriteImage picks the format from, the sample depth in bits
// (32 meaning float PFM), the colour model and the number of alpha channels.
struct Layout {
    const char* extension;
    int depth;
    ColorModel model;
    int alpha;
};

// Each instance of this fixture takes one Layout from kNetpbmLayouts through GetParam.
class NetpbmRoundTrip : public ImageFileTest, public ::testing::WithParamInterface<Layout> {};

// Lives in the same namespace as Layout, so gtest finds it by argument-dependent lookup and
// failure messages show the extension and shape instead of raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.extension << " " << ShapeName(layout.depth, layout.model, layout.alpha);
}

// PGM and PPM take only plain grey and RGB, PAM takes every model with and without alpha at 8 and
// 16 bits, and PFM takes only float grey and RGB.
const Layout kNetpbmLayouts[] = {
    {"pgm", 8, ColorModel::Grey, 0},  {"pgm", 16, ColorModel::Grey, 0},
    {"ppm", 8, ColorModel::RGB, 0},   {"ppm", 16, ColorModel::RGB, 0},
    {"pam", 8, ColorModel::Grey, 0},  {"pam", 16, ColorModel::Grey, 0},
    {"pam", 8, ColorModel::Grey, 1},  {"pam", 16, ColorModel::Grey, 1},
    {"pam", 8, ColorModel::RGB, 0},   {"pam", 16, ColorModel::RGB, 0},
    {"pam", 8, ColorModel::RGB, 1},   {"pam", 16, ColorModel::RGB, 1},
    {"pam", 8, ColorModel::CMYK, 0},  {"pam", 16, ColorModel::CMYK, 0},
    {"pam", 8, ColorModel::CMYK, 1},  {"pam", 16, ColorModel::CMYK, 1},
    {"pfm", 32, ColorModel::Grey, 0}, {"pfm", 32, ColorModel::RGB, 0},
};

// Index counts samples, not pixels: sample 5 starts at byte 10. memcpy reads the byte storage
// without assuming it is aligned for uint16_t.
uint16_t Sample16(const ImageBuffer& image, size_t index) {
    uint16_t value;
    std::memcpy(&value, image.pixels.data() + 2 * index, 2);
    return value;
}

// Same as Sample16 for 32-bit float samples: sample 3 starts at byte 12.
float SampleFloat(const ImageBuffer& image, size_t index) {
    float value;
    std::memcpy(&value, image.pixels.data() + 4 * index, 4);
    return value;
}

// Takes head by value so it can be extended in place and returned.
std::vector<uint8_t> Concat(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Emits each float's IEEE bits in the chosen order, for example 1.0f (0x3F800000) as 3F 80 00 00
// big-endian or 00 80 3F little-endian... that is, 00 00 80 3F.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values, bool bigEndian) {
    std::vector<uint8_t> bytes;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(bits >> (bigEndian ? 24 - 8 * b : 8 * b)));
    }
    return bytes;
}

}  // namespace

// A 13 x 7 pattern keeps the width odd, so no row length comes out as a convenient multiple.
TEST_P(NetpbmRoundTrip, KeepsEverySample) {
    const Layout& layout = GetParam();
    const ImageBuffer image = PatternImage(13, 7, layout.depth, layout.model, layout.alpha);
    const std::string path = scratch.file(std::string("image.") + layout.extension);
    WriteImage(path, image);
    EXPECT_TRUE(SameImage(image, ReadImage(path)));
}

// The name generator gives each instance a readable, unique name built from the extension and
// ShapeName; two identical layouts in the table would clash.
INSTANTIATE_TEST_SUITE_P(AllLayouts, NetpbmRoundTrip, ::testing::ValuesIn(kNetpbmLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.extension) + "_" +
                                    ShapeName(info.param.depth, info.param.model, info.param.alpha);
                         });

// Host 16-bit samples run from 0 to 32768, so a 32769 x 1 image holds each value once, with sample
// v at index v. Both the PGM and the PAM writer must map every one of them to the file and back
// unchanged.
TEST_F(ImageFileTest, EveryHostValueSurvivesA16BitNetpbmFile) {
    ImageBuffer image = MakeImageBuffer(32769, 1, 16, ColorModel::Grey);
    for (uint16_t v = 0; v <= 32768; ++v) std::memcpy(image.pixels.data() + 2 * v, &v, 2);
    for (const char* name : {"all.pgm", "all.pam"}) {
        WriteImage(scratch.file(name), image);
        EXPECT_TRUE(SameImage(image, ReadImage(scratch.file(name)))) << name;
    }
}

// Comments sit between the header fields, and the samples are big-endian at maxval 65535, so
// 0x8000 must read as 16384 and 0xffff as 32768.
TEST_F(ImageFileTest, Reads16BitPgmBigEndianWithComments) {
    const std::string path = scratch.file("comments.pgm");
    WriteBytes(path, Concat(Bytes("P5\n# made by hand\n3 # width\n1\n# maxval next\n65535\n"),
                            {0x01, 0x02, 0x80, 0x00, 0xff, 0xff}));
    const ImageBuffer image = ReadImage(path);
    ASSERT_EQ(image.depth, 16);
    ASSERT_EQ(image.model, ColorModel::Grey);
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(Sample16(image, 0), HostFromFile16(0x0102));
    EXPECT_EQ(Sample16(image, 1), 16384);
    EXPECT_EQ(Sample16(image, 2), 32768);
}

// Maxval 7 reads as 8 bits scaled to 255: 7 becomes 255, 3 becomes 109 (3 * 255 / 7 is about
// 109.3) and 0 stays 0. Maxval 1000 reads as 16 bits: 1000 becomes 32768, and 500 lands on the
// value a file sample of 32768 gives. The header may sit on one line with spaces.
TEST_F(ImageFileTest, RescalesOtherMaxvalsToTheFullRange) {
    WriteBytes(scratch.file("seven.pgm"), Concat(Bytes("P5 3 1 7\n"), {7, 3, 0}));
    const ImageBuffer small = ReadImage(scratch.file("seven.pgm"));
    ASSERT_EQ(small.depth, 8);
    EXPECT_EQ(small.pixels, (PixelStorage{255, 109, 0}));

    WriteBytes(scratch.file("thousand.ppm"), Concat(Bytes("P6 1 1 1000\n"), {0x03, 0xe8, 0x01, 0xf4, 0, 0}));
    const ImageBuffer wide = ReadImage(scratch.file("thousand.ppm"));
    ASSERT_EQ(wide.depth, 16);
    EXPECT_EQ(Sample16(wide, 0), 32768);
    EXPECT_EQ(Sample16(wide, 1), HostFromFile16(32768));
    EXPECT_EQ(Sample16(wide, 2), 0);
}

// A header comment and TUPLTYPE CMYK with depth 4 give four colour channels and no alpha; at
// maxval 255 the bytes pass through unchanged.
TEST_F(ImageFileTest, ReadsPamHeadersWithCommentsAndCmyk) {
    const std::string path = scratch.file("cmyk.pam");
    WriteBytes(path, Concat(Bytes("P7\n# cmyk\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n"),
                            {1, 2, 3, 4, 5, 6, 7, 8}));
    const ImageBuffer image = ReadImage(path);
    EXPECT_EQ(image.model, ColorModel::CMYK);
    EXPECT_EQ(image.alphaChannels, 0);
    EXPECT_EQ(image.pixels, (PixelStorage{1, 2, 3, 4, 5, 6, 7, 8}));
}

// "PF" is big-endian RGB, and rows come bottom first, so the file's first six floats (1 to 6) form
// host row 1. "Pf" with a negative scale is little-endian grey, and the samples keep their stored
// values rather than being multiplied by the scale.
TEST_F(ImageFileTest, ReadsPfmBottomRowFirstInEitherByteOrder) {
    const std::string big = scratch.file("big.pfm");
    WriteBytes(big, Concat(Bytes("PF\n2 2\n1.0\n"),
                           FloatBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true)));
    const ImageBuffer rgb = ReadImage(big);
    ASSERT_EQ(rgb.model, ColorModel::RGB);
    ASSERT_EQ(rgb.depth, 32);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(SampleFloat(rgb, i), float(7 + i)) << "top row comes last in the file";
        EXPECT_EQ(SampleFloat(rgb, 6 + i), float(1 + i));
    }
    const std::string little = scratch.file("little.pfm");
    WriteBytes(little, Concat(Bytes("Pf\n1 2\n-0.5\n"), FloatBytes({0.25f, -3.5f}, false)));
    const ImageBuffer grey = ReadImage(little);
    ASSERT_EQ(grey.model, ColorModel::Grey);
    EXPECT_EQ(SampleFloat(grey, 0), -3.5f);
    EXPECT_EQ(SampleFloat(grey, 1), 0.25f);
}

// The writer maps host 16-bit 32768 to 0xffff and 16384 to 0x8000 under maxval 65535. It gives RGB
// with one alpha channel TUPLTYPE RGB_ALPHA, and writes float images as little-endian Pf with
// scale -1.0, bottom row first.
TEST_F(ImageFileTest, WritesTheExpectedBytes) {
    ImageBuffer grey = MakeImageBuffer(3, 1, 16, ColorModel::Grey);
    const uint16_t values[] = {0, 32768, 16384};
    std::memcpy(grey.pixels.data(), values, sizeof values);
    WriteImage(scratch.file("g.pgm"), grey);
    EXPECT_EQ(ReadBytes(scratch.file("g.pgm")),
              Concat(Bytes("P5\n3 1\n65535\n"), {0x00, 0x00, 0xff, 0xff, 0x80, 0x00}));

    ImageBuffer rgba = MakeImageBuffer(1, 1, 8, ColorModel::RGB, 1);
    rgba.pixels = {10, 20, 30, 40};
    WriteImage(scratch.file("a.pam"), rgba);
    EXPECT_EQ(ReadBytes(scratch.file("a.pam")),
              Concat(Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"),
                     {10, 20, 30, 40}));

    ImageBuffer column = MakeImageBuffer(1, 2, 32, ColorModel::Grey);
    const float floats[] = {0.5f, 2.0f};  // top, bottom
    std::memcpy(column.pixels.data(), floats, sizeof floats);
    WriteImage(scratch.file("f.pfm"), column);
    EXPECT_EQ(ReadBytes(scratch.file("f.pfm")), Concat(Bytes("Pf\n1 2\n-1.0\n"), FloatBytes({2.0f, 0.5f}, false)));
}

// TIFF files: round trips at every depth and colour model, every layout the
// reader accepts (planar, tiled, strips, compressed), Lab's signed a* and
// b*, the tags written, and damaged or unsupported files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <tiffio.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imagefile/image_tiff.h"
#include "imageio_fixture.h"
#include "tiff_fixtures.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// Describes one image layout: sample depth in bits, colour model, and the number of extra alpha
// samples (0, 1 or 2), which the tag test checks as ExtraSamples entries on top of the model's
// colour channels.
struct Shape {
    int depth;
    ColorModel model;
    int alpha;
};

// Four models times three depths times three alpha counts gives 36 shapes, less the three 32-bit
// Lab ones, so 33 round trips; 32-bit Lab is left out because the reader refuses floating-point
// Lab, as the unsupported-file test expects.
std::vector<Shape> AllTiffShapes() {
    std::vector<Shape> shapes;
    for (ColorModel model : {ColorModel::Grey, ColorModel::RGB, ColorModel::CMYK, ColorModel::Lab})
        for (int depth : {8, 16, 32})
            for (int alpha : {0, 1, 2})
                if (!(model == ColorModel::Lab && depth == 32)) shapes.push_back({depth, model, alpha});
    return shapes;
}

// NameOf is reused for test-instance names and SCOPED_TRACE labels; PrintTo sits in the same
// namespace as Shape so that gtest finds it by argument-dependent lookup and prints a failing
// parameter by name rather than as raw bytes.
std::string NameOf(const Shape& shape) { return ShapeName(shape.depth, shape.model, shape.alpha); }
void PrintTo(const Shape& shape, std::ostream* out) { *out << NameOf(shape); }

// Five layouts for WriteVariant, each pairing a libtiff compression scheme with an ExtraSamples
// kind (unassociated, associated or unspecified alpha); crossed with five shapes below they give
// 25 cases, all expected to read back as the same image whatever the alpha tag says.
const Variant kVariants[] = {
    {"strips_lzw", false, false, 5, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA},
    {"one_strip", false, false, 1000, COMPRESSION_NONE, EXTRASAMPLE_ASSOCALPHA},
    {"planar_strips_deflate", false, true, 4, COMPRESSION_ADOBE_DEFLATE, EXTRASAMPLE_UNSPECIFIED},
    {"tiles_packbits", true, false, 0, COMPRESSION_PACKBITS, EXTRASAMPLE_UNASSALPHA},
    {"planar_tiles", true, true, 0, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA},
};

// A greyscale 8-bit TIFF built byte by byte with its directory before the
// single strip, so that cutting the file cuts the image data.
std::vector<uint8_t> HandMadeTiff(uint32_t width, uint32_t height, uint16_t compression,
                                  const std::vector<uint8_t>& strip) {
    // Little-endian header: "II", the magic 42, then the first directory's offset, 8, which is
    // right after these eight bytes.
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Both helpers write the low byte first, matching the "II" byte order; put32 writes the low 16
    // bits before the high 16 bits.
    auto put16 = [&](uint32_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    // 8 header bytes, the 2-byte entry count, nine 12-byte entries and the 4-byte next-directory
    // offset add up to 122, where the strip starts.
    const uint32_t dataOffset = 8 + 2 + 9 * 12 + 4;
    // Tags are in the ascending order a TIFF directory needs: width, height, bits per sample,
    // compression, photometric (1 is min-is-black), strip offsets, samples per pixel, rows per
    // strip (the full height, so there is one strip), strip byte counts; type 3 is SHORT and type
    // 4 is LONG.
    const struct { uint16_t tag, type; uint32_t value; } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, compression}, {262, 3, 1},
        {273, 4, dataOffset}, {277, 3, 1}, {278, 4, height}, {279, 4, uint32_t(strip.size())},
    };
    // The nine written here has to match both the array length and the 9 used in dataOffset.
    put16(9);
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        // With a count of 1 each value fits in the 4-byte value field itself, so no entry needs
        // data outside the directory.
        put32(1);
        put32(e.value);  // a SHORT sits in the low half, which comes first
    }
    // A next-directory offset of 0 ends the chain, so the file has exactly one page.
    put32(0);
    bytes.insert(bytes.end(), strip.begin(), strip.end());
    return bytes;
}

// A greyscale 8-bit uncompressed TIFF built byte by byte with strips of
// rowsPerStrip rows, stored in order after the directory; moveStrip, when
// not -1, is a strip whose offset is pointed past the end of the file.
std::vector<uint8_t> HandMadeStrippedTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                                          const std::vector<uint8_t>& samples, int64_t moveStrip = -1) {
    // Rounds up: 3000 rows at 7 per strip give 3006 / 7 = 429 strips, the last one shorter.
    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    // With more than one strip the offset and count arrays do not fit in an entry's 4 bytes, so
    // they are stored after the directory and the entries hold their positions; for 429 strips the
    // counts start at 122 + 1716 = 1838 and the samples at 3554.
    const uint32_t offsetsAt = 8 + 2 + 9 * 12 + 4;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t dataAt = countsAt + 4 * strips;
    const struct { uint16_t tag, type; uint32_t count, value; } entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, strips, offsetsAt}, {277, 3, 1, 1}, {278, 4, 1, rowsPerStrip}, {279, 4, strips, countsAt},
    };
    put16(9);
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        put32(e.value);
    }
    put32(0);
    // The file's total length, used to aim a moved strip 16 bytes beyond it.
    const uint32_t end = dataAt + uint32_t(samples.size());
    // Strips are packed back to back, so strip i starts i × rowsPerStrip × width bytes into the
    // samples; for 6000 × 3000 the largest product, 428 × 7 × 6000, still fits in 32 bits.
    for (uint32_t i = 0; i < strips; ++i)
        put32(int64_t(i) == moveStrip ? end + 16 : dataAt + i * rowsPerStrip * width);
    // The last strip is clipped to the rows left: with 3000 rows and 7 per strip, strip 428 holds
    // 3000 − 2996 = 4 rows, 24000 bytes; i stays below strips, so the subtraction cannot wrap.
    for (uint32_t i = 0; i < strips; ++i) put32(std::min(rowsPerStrip, height - i * rowsPerStrip) * width);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}


class TiffRoundTrip : public ImageFileTest, public ::testing::WithParamInterface<Shape> {};

class TiffLayouts : public ImageFileTest,
                    public ::testing::WithParamInterface<std::tuple<Variant, Shape>> {};

}  // namespace

// Writes an 11 × 6 pattern through the host writer and expects the reader to return identical
// samples, model, depth and alpha count.
TEST_P(TiffRoundTrip, KeepsEverySampleAndTheShape) {
    const ImageBuffer image = PatternImage(11, 6, GetParam().depth, GetParam().model, GetParam().alpha);
    const std::string path = scratch.file("image.tif");
    WriteImage(path, image);
    EXPECT_TRUE(SameImage(image, ReadImage(path)));
}

// The generator names each instance after its shape, so a failure names the depth, model and alpha
// count directly.
INSTANTIATE_TEST_SUITE_P(AllShapes, TiffRoundTrip, ::testing::ValuesIn(AllTiffShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return NameOf(info.param); });

TEST_P(TiffLayouts, ReadsTheSameImage) {
    const Variant& variant = std::get<0>(GetParam());
    const Shape& shape = std::get<1>(GetParam());
    const ImageBuffer image = PatternImage(37, 23, shape.depth, shape.model, shape.alpha, 7);
    const std::string path = scratch.file("variant.tif");
    WriteVariant(path, image, variant);
    EXPECT_TRUE(SameImage(image, ReadImage(path)));
}

// The chosen shapes cover every model, every depth, alpha counts 0 to 2, and Lab at both depths it
// supports.
INSTANTIATE_TEST_SUITE_P(
    Variants, TiffLayouts,
    ::testing::Combine(::testing::ValuesIn(kVariants),
                       ::testing::Values(Shape{8, ColorModel::CMYK, 0}, Shape{16, ColorModel::RGB, 1},
                                         Shape{32, ColorModel::Grey, 2}, Shape{16, ColorModel::Lab, 0},
                                         Shape{8, ColorModel::Lab, 1})),
    [](const ::testing::TestParamInfo<std::tuple<Variant, Shape>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + NameOf(std::get<1>(info.param));
    });

TEST_F(ImageFileTest, EveryHostValueSurvivesA16BitTiff) {
    // One row of 32769 pixels holds each value from 0 to 32768 once, stored in native byte order
    // at byte 2v; the loop stops because 32768 is below the uint16_t maximum, so v cannot wrap.
    ImageBuffer image = MakeImageBuffer(32769, 1, 16, ColorModel::Grey);
    for (uint16_t v = 0; v <= 32768; ++v) std::memcpy(image.pixels.data() + 2 * v, &v, 2);
    WriteImage(scratch.file("all.tif"), image);
    EXPECT_TRUE(SameImage(image, ReadImage(scratch.file("all.tif"))));
}

// TIFF CIELab keeps L unsigned but stores a* and b* signed; the host wants them offset, so each is
// shifted up by half the range.
TEST_F(ImageFileTest, TiffLabSignedABBecomesOffset) {
    // 8 bits: L, a*, b* for three pixels, a* and b* two's complement.
    const std::string lab8 = scratch.file("lab8.tif");
    {
        TIFF* tif = TIFFOpen(lab8.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_CIELAB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        // Traced: a* and b* −128 become 0, 127 becomes 255, 0 becomes 128, 1 becomes 129 and −1
        // becomes 127, while L stays 0, 100, 127.
        const int8_t row[9] = {0, -128, 127, 100, 0, 0, 127, 1, -1};
        // libtiff takes a non-const buffer, hence the const_cast; row 0, sample plane 0.
        TIFFWriteScanline(tif, const_cast<int8_t*>(row), 0, 0);
        // Closing writes the directory, which has to happen before the file can be read back.
        TIFFClose(tif);
    }
    const ImageBuffer image8 = ReadImage(lab8);
    ASSERT_EQ(image8.model, ColorModel::Lab);
    EXPECT_EQ(image8.pixels, (PixelStorage{0, 0, 255, 100, 128, 128, 127, 129, 127}));

    const std::string lab16 = scratch.file("lab16.tif");
    {
        TIFF* tif = TIFFOpen(lab16.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_CIELAB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        // L is unsigned in the file, so −1 here is the bit pattern of 65535.
        const int16_t row[6] = {-1 /* L 65535 */, -32768, 32767, 0, 0, 0};
        TIFFWriteScanline(tif, const_cast<int16_t*>(row), 0, 0);
        TIFFClose(tif);
    }
    const ImageBuffer image16 = ReadImage(lab16);
    std::vector<uint16_t> samples(6);
    // Pixels are stored as bytes, so the six 16-bit samples (12 bytes) are copied out in native
    // order before being compared.
    std::memcpy(samples.data(), image16.pixels.data(), 12);
    // Host 16-bit samples span 0 to 32768: L 65535 scales to 32768, and a* and b* are shifted by
    // 32768 and halved, so −32768 becomes 0, 0 becomes 16384 and 32767 becomes 32768.
    EXPECT_EQ(samples, (std::vector<uint16_t>{32768, 0, 32768, 0, 16384, 16384}));

    // Written back as CIELab: the same signed values.
    WriteImage(scratch.file("lab16_again.tif"), image16);
    // Reading the rewritten file with libtiff directly checks that the writer chose CIELab and
    // undid the offset and scaling exactly, even at the extremes.
    TIFF* tif = TIFFOpen(scratch.file("lab16_again.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_CIELAB);
    int16_t again[6] = {};
    TIFFReadScanline(tif, again, 0, 0);
    TIFFClose(tif);
    EXPECT_EQ(std::vector<int16_t>(again, again + 6), (std::vector<int16_t>{-1, -32768, 32767, 0, 0, 0}));
}

// ICCLab already stores a* and b* unsigned with an offset of 128, so the reader passes the samples
// through unchanged; no planar tag is set, and libtiff's default is contiguous.
TEST_F(ImageFileTest, TiffIccLabIsReadAsStored) {
    const std::string path = scratch.file("icclab.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_ICCLAB));
    uint8_t row[3] = {200, 128, 10};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    const ImageBuffer image = ReadImage(path);
    EXPECT_EQ(image.model, ColorModel::Lab);
    EXPECT_EQ(image.pixels, (PixelStorage{200, 128, 10}));
}

// Checks the tags the writer chooses for four shapes: contiguous samples, IEEE float only at 32
// bits, one samples-per-pixel count for each colour channel plus each alpha, every extra sample
// marked unassociated alpha, and an InkSet of CMYK on CMYK files.
TEST_F(ImageFileTest, TiffWrittenContiguousWithExtraSamplesAsAlpha) {
    struct Expect {
        Shape shape;
        uint16_t photometric, sampleFormat;
    };
    const Expect cases[] = {
        {{8, ColorModel::RGB, 2}, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT},
        {{16, ColorModel::CMYK, 1}, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT},
        {{32, ColorModel::Grey, 1}, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP},
        {{8, ColorModel::Lab, 0}, PHOTOMETRIC_CIELAB, SAMPLEFORMAT_UINT},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(NameOf(c.shape));
        const std::string path = scratch.file("tags.tif");
        WriteImage(path, PatternImage(3, 2, c.shape.depth, c.shape.model, c.shape.alpha));
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t photometric = 0, planar = 0, format = 0, bits = 0, spp = 0, extraCount = 0, inkSet = 0;
        uint16_t* extras = nullptr;
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        // The defaulted getter returns TIFF's default when a tag is absent, so a file that omits
        // PlanarConfig or SampleFormat still passes as contiguous unsigned.
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        // The extras array belongs to libtiff's open directory, so it is read before TIFFClose.
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
        // A plain TIFFGetField is used here, so a missing InkSet shows up as false instead of a
        // default.
        const bool hasInkSet = TIFFGetField(tif, TIFFTAG_INKSET, &inkSet);
        EXPECT_EQ(photometric, c.photometric);
        EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(format, c.sampleFormat);
        EXPECT_EQ(bits, c.shape.depth);
        EXPECT_EQ(spp, ColorChannelsOf(c.shape.model) + c.shape.alpha);
        ASSERT_EQ(extraCount, c.shape.alpha);
        for (int i = 0; i < extraCount; ++i) EXPECT_EQ(extras[i], EXTRASAMPLE_UNASSALPHA);
        if (c.shape.model == ColorModel::CMYK) {
            EXPECT_TRUE(hasInkSet);
            EXPECT_EQ(inkSet, INKSET_CMYK);
        }
        TIFFClose(tif);
    }
}

// Each case writes a 4 × 2 file with one unsupported combination and expects the error to name
// both the path and the exact reason.
TEST_F(ImageFileTest, UnsupportedTiffsAreNamed) {
    struct Case {
        const char* name;
        uint16_t photometric, bits, format, spp;
        const char* fragment;
    };
    const Case cases[] = {
        {"palette", PHOTOMETRIC_PALETTE, 8, SAMPLEFORMAT_UINT, 1, "unsupported photometric interpretation Palette"},
        {"white", PHOTOMETRIC_MINISWHITE, 8, SAMPLEFORMAT_UINT, 1, "unsupported photometric interpretation MinIsWhite"},
        {"ycbcr", PHOTOMETRIC_YCBCR, 8, SAMPLEFORMAT_UINT, 3, "unsupported photometric interpretation YCbCr"},
        {"bilevel", PHOTOMETRIC_MINISBLACK, 1, SAMPLEFORMAT_UINT, 1, "unsupported 1-bit unsigned integer samples in a greyscale image"},
        {"signed", PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_INT, 1, "unsupported 16-bit signed integer samples"},
        {"double", PHOTOMETRIC_RGB, 64, SAMPLEFORMAT_IEEEFP, 3, "unsupported 64-bit floating point samples"},
        {"float_lab", PHOTOMETRIC_CIELAB, 32, SAMPLEFORMAT_IEEEFP, 3, "unsupported 32-bit floating point samples in a Lab image"},
        {"two_channel_rgb", PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 2, "2 samples per pixel are too few for an RGB image"},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.file(std::string(c.name) + ".tif");
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.spp);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.format);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        // A palette file needs a colormap; with 8 bits it has 256 entries per channel, all zero
        // here, and the same zero table serves red, green and blue.
        std::vector<uint16_t> colormap(256, 0);
        if (c.photometric == PHOTOMETRIC_PALETTE)
            TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data(), colormap.data());
        // 128 zero bytes are more than the widest row needs: 4 pixels × 3 samples × 8 bytes for
        // the 64-bit case is 96.
        std::vector<uint8_t> row(4 * 8 * 4, 0);
        TIFFWriteScanline(tif, row.data(), 0, 0);
        TIFFWriteScanline(tif, row.data(), 1, 0);
        TIFFClose(tif);
        const std::string message = ReadErrorOf(path);
        EXPECT_NE(message.find(QuotedPath(path) + ": " + c.fragment), std::string::npos) << message;
    }
}

TEST_F(ImageFileTest, DamagedTiffsGiveClearErrorsAndPrintNothing) {
    // 40 × 30 one-byte samples with varied values, 1200 bytes.
    std::vector<uint8_t> raw(40 * 30);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    const std::vector<uint8_t> plain = HandMadeTiff(40, 30, COMPRESSION_NONE, raw);
    const std::vector<uint8_t> deflated = HandMadeTiff(40, 30, COMPRESSION_ADOBE_DEFLATE, Deflated(raw));
    // Whole, both read back; cut, both are truncated.
    WriteBytes(scratch.file("plain.tif"), plain);
    WriteBytes(scratch.file("deflated.tif"), deflated);
    // Both whole files must read back exactly first, so the failures below come from the cuts and
    // not from the hand-made structure.
    EXPECT_EQ(ReadImage(scratch.file("plain.tif")).pixels, PixelStorage(raw.begin(), raw.end()));
    EXPECT_EQ(ReadImage(scratch.file("deflated.tif")).pixels, PixelStorage(raw.begin(), raw.end()));

    // libtiff writes the directory after the image data, so keeping only the first half leaves a
    // header that points past the end.
    WriteImage(scratch.file("whole.tif"), PatternImage(64, 64, 16, ColorModel::RGB, 0));
    std::vector<uint8_t> directoryLost = ReadBytes(scratch.file("whole.tif"));
    directoryLost.resize(directoryLost.size() / 2);
    // A valid header pointing at offset 8, followed by 0xEE bytes: the entry count reads as
    // 0xEEEE, far more entries than 192 bytes hold; only ": " is required, as the wording is not
    // fixed.
    std::vector<uint8_t> garbageDirectory = {'I', 'I', 42, 0, 8, 0, 0, 0};
    garbageDirectory.resize(200, 0xEE);

    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        const char* fragment;
    };
    const Case cases[] = {
        {"plain_cut.tif", std::vector<uint8_t>(plain.begin(), plain.end() - 100), "is truncated"},
        {"deflated_cut.tif", std::vector<uint8_t>(deflated.begin(), deflated.end() - 5), "is truncated"},
        {"directory_lost.tif", directoryLost, "is truncated"},
        {"header_only.tif", {'M', 'M', 0, 42, 0, 0, 0}, "is truncated"},
        {"garbage_directory.tif", garbageDirectory, ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(c.name);
        WriteBytes(path, c.content);
        ::testing::internal::CaptureStderr();
        const std::string message = ReadErrorOf(path);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // The quoted path starts at the first apostrophe in the message, so it comes before any
        // other quoted text.
        EXPECT_EQ(message.find(QuotedPath(path)), message.find('\'')) << message;
        EXPECT_NE(message.find(QuotedPath(path)), std::string::npos) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(printed, "");
    }
}

// A few hundred bytes must not make the reader claim a tile buffer of
// gigabytes for a tiny image (found by fuzzing).
TEST_F(ImageFileTest, TilesFarLargerThanTheImageAreRefused) {
    // A 4 x 2 greyscale image in one deflated tile of 16384 x 16384.
    const std::vector<uint8_t> data = Deflated(std::vector<uint8_t>(64, 7));
    // The same byte-by-byte layout as HandMadeTiff, but with ten entries and tiles in place of
    // strips: tags 322 and 323 give the tile width and length, 324 the tile offset (8 + 2 + 120 +
    // 4 = 134, right after the directory) and 325 its byte count.
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    const struct { uint16_t tag, type; uint32_t value; } entries[] = {
        {256, 4, 4}, {257, 4, 2}, {258, 3, 8}, {259, 3, COMPRESSION_ADOBE_DEFLATE}, {262, 3, 1},
        {277, 3, 1}, {322, 4, 16384}, {323, 4, 16384}, {324, 4, 8 + 2 + 10 * 12 + 4},
        {325, 4, uint32_t(data.size())},
    };
    put16(10);
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        put32(e.value);
    }
    put32(0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::string path = scratch.file("huge_tiles.tif");
    WriteBytes(path, bytes);
    const std::string message = ReadErrorOf(path);
    // One 8-bit sample per pixel in a 16384 × 16384 tile would need 268435456 bytes for a 4 × 2
    // image.
    EXPECT_NE(message.find("TIFF tiles of 16384 x 16384 are larger than a 4 x 2 image needs"),
              std::string::npos)
        << message;
}

// Tiles up to 1024 on a side, or up to the image rounded up to 16, still read.
TEST_F(ImageFileTest, TilesLargerThanASmallImageStillRead) {
    // Each side gives one tile covering the whole 5 × 3 image; pixel (x, y) holds 10y + x, so the
    // last one is 24.
    for (uint32_t side : {16u, 256u, 1024u}) {
        SCOPED_TRACE(side);
        const std::string path = scratch.file("tiles" + std::to_string(side) + ".tif");
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 5u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
        std::vector<uint8_t> tile(size_t(side) * side, 0);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) tile[y * side + x] = uint8_t(10 * y + x);
        // TIFFWriteTile returns −1 on failure and always writes the full side × side buffer,
        // padding included.
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
        TIFFClose(tif);
        const ImageBuffer image = ReadImage(path);
        // 15 bytes means the padding beyond 5 × 3 was cropped away.
        ASSERT_EQ(image.pixels.size(), 15u);
        EXPECT_EQ(image.pixels[14], 24);
    }
}

// Large uncompressed files are read straight into the image on several
// threads; a strip that lies past the end of the file is still reported,
// wherever in the file it is.
TEST_F(ImageFileTest, LargeUncompressedFilesAreReadAndWrittenOnSeveralThreads) {
    // 18000000 one-byte samples in 429 strips of 7 rows, the last holding 4.
    const uint32_t width = 6000, height = 3000, rowsPerStrip = 7;
    std::vector<uint8_t> samples(size_t(width) * height);
    // Varied bytes, so a strip read from the wrong place changes the result.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 2654435761u >> 24);
    const std::string whole = scratch.file("whole.tif");
    WriteBytes(whole, HandMadeStrippedTiff(width, height, rowsPerStrip, samples));
    // A plain comparison keeps a failure from printing eighteen million samples.
    EXPECT_TRUE(ReadImage(whole).pixels == PixelStorage(samples.begin(), samples.end()));

    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    // Moves an early strip, a middle one (strip 217) and the last one, so the truncation check
    // does not depend on where the missing strip falls.
    for (const uint32_t moved : {1u, strips / 2 + 3, strips - 1}) {
        const std::string path = scratch.file("moved-" + std::to_string(moved) + ".tif");
        WriteBytes(path, HandMadeStrippedTiff(width, height, rowsPerStrip, samples, moved));
        const std::string message = ReadErrorOf(path);
        EXPECT_NE(message.find("is truncated"), std::string::npos) << moved << ": " << message;
    }

    // A 16-bit image in both byte orders: the other order goes through
    // libtiff, which swaps the bytes.
    const ImageBuffer image = PatternImage(2400, 1300, 16, ColorModel::RGB, 0);
    const std::vector<uint8_t> file = FileSamples(image);
    // libtiff's "l" and "b" mode letters choose little-endian or big-endian files.
    for (const char* mode : {"wl", "wb"}) {
        const std::string path = scratch.file(std::string(mode) + ".tif");
        TIFF* tif = TIFFOpen(path.c_str(), mode);
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        // 1300 rows at 5 per strip make 260 strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(5));
        std::vector<uint8_t> row(image.rowBytes());
        for (int32_t y = 0; y < image.height; ++y) {
            // Row y is copied from FileSamples' buffer at y × rowBytes.
            std::memcpy(row.data(), file.data() + size_t(y) * image.rowBytes(), row.size());
            ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 0);
        }
        TIFFClose(tif);
        EXPECT_TRUE(SameImage(image, ReadImage(path))) << mode;
    }

    // Written back, the samples are converted for the file a group of
    // strips at a time, the next group on another thread.
    for (const ColorModel model : {ColorModel::RGB, ColorModel::Lab}) {
        const ImageBuffer large = PatternImage(2400, 1300, 16, model, 0, 7);
        WriteImage(scratch.file("large.tif"), large);
        EXPECT_TRUE(SameImage(large, ReadImage(scratch.file("large.tif")))) << ColorModelName(model);
    }
}

// What the tool keeps of a file besides the graded pixels: 16-bit file
// values outside the selection or mask, the metadata unless --strip, and
// the warnings and refusals a user sees.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "tool_runner.h"

namespace {

using namespace tooltest;

// A 16-bit RGB TIFF of odd file values (the ones the host's range cannot
// tell from the even value below), with a colour profile.
void WriteOdd16(const std::string& path, int width, int height) {
    // ASSERT_NE returns from this function only; callers carry on with whatever file exists.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 240.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 240.0f);
    std::vector<uint16_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        // Every value is odd and lies in 1..65535: i = 0, y = 0 gives 1, and i = 1, y = 0 gives
        // 977 * 2 + 1 = 1955.
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint16_t((i * 977 + size_t(y) * 4099) % 32768 * 2 + 1);
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
}

std::vector<uint16_t> FileValues(const std::string& path) {
    qhost::ImageFileExtras extras;
    qhost::ReadImage(path, extras);
    // The 16-bit values as stored in the file, so odd values that the host's range cannot tell
    // apart are compared exactly.
    return extras.original16;
}

// The leading space lets the string be appended straight after a path.
const char kGrade[] = " --fresh --brightness 1.3 --contrast 12 --saturation 1.5";

TEST(ApplyFileExtras, SixteenBitValuesOutsideTheSelectionStayExact) {
    const std::string in = TestName() + "_in.tif", out = TestName() + "_out.tif";
    WriteOdd16(in, 64, 32);
    ASSERT_EQ(RunTool("apply " + in + " " + out + kGrade + " --selection 0,0,16,8"), 0) << ToolMessage();
    const std::vector<uint16_t> before = FileValues(in), after = FileValues(out);
    ASSERT_EQ(before.size(), after.size());
    size_t outsideChanged = 0, insideChanged = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        // Three samples per pixel and 64 pixels per row: i = 200 is pixel 66, so x = 2, y = 1,
        // inside.
        const size_t x = i / 3 % 64, y = i / 3 / 64;
        const bool inside = x < 16 && y < 8;
        if (before[i] != after[i]) ++(inside ? insideChanged : outsideChanged);
    }
    EXPECT_EQ(outsideChanged, 0u);
    // At least one change inside proves the grade was applied, so no change outside is not just an
    // idle run.
    EXPECT_GT(insideChanged, 0u);
    qhost::ImageFileExtras extras;
    qhost::ReadImage(out, extras);
    EXPECT_EQ(extras.metadata.tiffCompression, qhost::TiffCompression::LZW);
    ASSERT_TRUE(extras.metadata.resolution.has_value());
    EXPECT_EQ(extras.metadata.resolution->x, 240.0);

    // A second run over the same output: --strip drops the resolution, and --compress changes LZW
    // to deflate.
    ASSERT_EQ(RunTool("apply " + in + " " + out + kGrade + " --strip --compress deflate --quiet"), 0) << ToolMessage();
    qhost::ImageFileExtras stripped;
    qhost::ReadImage(out, stripped);
    EXPECT_FALSE(stripped.metadata.resolution.has_value());
    EXPECT_EQ(stripped.metadata.tiffCompression, qhost::TiffCompression::Deflate);
}

// Text a PNG keeps after its image data is read only once every row has
// been: it still reaches the output, and --strip still drops it.
TEST(ApplyFileExtras, PngTextAfterTheImageDataIsCarriedUnlessStripped) {
    const std::string in = TestName() + "_in.png", out = TestName() + "_out.png";
    {
        const qhost::ImageBuffer image = qhost::MakeImageBuffer(16, 8, 8, qhost::ColorModel::RGB);
        qhost::ImageMetadata metadata;
        qhost::ImageWriteOptions options;
        // The writer keeps a pointer to metadata, so text added to it after the rows still reaches
        // the file at Finish.
        options.metadata = &metadata;
        auto writer = qhost::CreateImageRowWriter(qhost::ImageFileFormat::PNG, in, qhost::ShapeOf(image), in, options);
        writer->WriteRows(image.pixels.data(), nullptr, image.height);
        // Learnt only after the rows: written after the image data.
        qhost::ImageMetadata::Text text;
        text.keyword = "Comment";
        text.text = "after the pixels";
        metadata.pngText.push_back(text);
        writer->Finish();
    }
    const struct {
        const char* options;
        size_t texts;
    } cases[] = {{"", 1}, {" --strip", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(RunTool("apply " + in + " " + out + kGrade + c.options + " --quiet"), 0) << ToolMessage();
        qhost::ImageFileExtras extras;
        qhost::ReadImage(out, extras);
        // ASSERT rather than EXPECT, so the index below is never read when no text came through.
        ASSERT_EQ(extras.metadata.pngText.size(), c.texts);
        if (c.texts > 0) {
            EXPECT_EQ(extras.metadata.pngText[0].text, "after the pixels");
        }
    }
}

TEST(ApplyFileExtras, OptionsThatDoNotFitTheOutputAreRefused) {
    const std::string in = TestName() + "_in.tif";
    WriteOdd16(in, 8, 8);
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {" out.png --quality 80", "--quality applies to JPEG output only"},
        {" out.jpg --quality 0", "--quality takes 1 to 100 (got 0)"},
        {" out.png --compress lzw", "--compress applies to TIFF output only"},
        {" out.tif --compress zip", "--compress takes none, lzw or deflate (got 'zip')"},
    };
    for (const Case& c : cases) {
        // Each refusal exits with 1, the code used for command-line mistakes.
        EXPECT_EQ(RunTool("apply " + in + c.args + " --fresh"), 1) << c.args;
        EXPECT_NE(ToolMessage().find(c.message), std::string::npos) << ToolMessage();
    }
}

TEST(ApplyFileExtras, FloatValuesOutsideTheEnginesRangeAreReported) {
    const std::string in = TestName() + "_in.pfm", out = TestName() + "_out.pfm";
    qhost::ImageBuffer image = qhost::MakeImageBuffer(4, 2, 32, qhost::ColorModel::RGB);
    float* samples = image.samples<float>();
    for (size_t i = 0; i < image.sampleCount(); ++i) samples[i] = 0.5f;
    samples[0] = 1.5f;   // pixel 0
    samples[4] = -0.25f; // pixel 1
    // Samples 4 and 5 both belong to pixel 1 (samples 3 to 5), so three stray samples count as two
    // pixels.
    samples[5] = 2.0f;   // pixel 1 again
    qhost::WriteImage(in, image);
    // Values out of range give a warning, not a failure: the run still exits with 0.
    ASSERT_EQ(RunTool("apply " + in + " " + out + " --fresh --quiet"), 0) << ToolMessage();
    EXPECT_NE(ToolMessage().find("2 pixels hold values outside 0 to 1, which the filter clips to that range"),
              std::string::npos)
        << ToolMessage();
}

TEST(ApplyFileExtras, AMultiPageTiffIsRefusedWithItsPageCount) {
    const std::string in = TestName() + "_in.tif", out = TestName() + "_out.tif";
    TIFF* t = TIFFOpen(in.c_str(), "w");
    ASSERT_NE(t, nullptr);
    std::vector<uint8_t> row(4, 9);
    for (int page = 0; page < 3; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, row.data(), y, 0);
        // Each TIFFWriteDirectory closes one page, giving three pages of 4 x 2 greyscale.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    std::remove(out.c_str());
    EXPECT_EQ(RunTool("apply " + in + " " + out + " --fresh"), 2);
    EXPECT_NE(ToolMessage().find("holds 3 pages; only single-page files can be filtered"), std::string::npos)
        << ToolMessage();
    // The refusal leaves no output file, which the remove above makes certain of.
    EXPECT_FALSE(Exists(out));
}

}  // namespace

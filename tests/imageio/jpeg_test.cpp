// JPEG files: pixels through the library's exact integer transform, the
// quality kept or chosen, and files the library finds cut short or of a
// kind the host does not hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <jpeglib.h>

#include "imagefile/image_io.h"
#include "imagefile/image_jpeg.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// A smooth image: what JPEG is made for, so that quality 100 comes back
// within a few code values.
ImageBuffer Smooth(ColorModel model) {
    // Each sample is 20 + x + 2y + 10c. The largest, for RGB channel 2 at (63, 47), is 20 + 63 +
    // 94 + 20 = 197, so nothing wraps past 255 and the gradient stays smooth.
    ImageBuffer image = MakeImageBuffer(64, 48, 8, model);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int c = 0; c < image.channels(); ++c)
                image.row(y)[x * image.channels() + c] = uint8_t(20 + x + 2 * y + 10 * c);
    return image;
}

int LargestDifference(const ImageBuffer& a, const ImageBuffer& b) {
    int largest = 0;
    // The loop runs over a's storage and reads b at the same index, so b must hold at least as
    // many bytes. The callers use this only after checking model and width.
    for (size_t i = 0; i < a.pixels.size(); ++i) largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

class JpegTest : public ImageFileTest {};

TEST_F(JpegTest, RoundTripsGreyAndRgbAndKeepsTheQuality) {
    for (ColorModel model : {ColorModel::Grey, ColorModel::RGB}) {
        const std::string path = scratch.file(model == ColorModel::Grey ? "grey.jpg" : "rgb.jpg");
        const ImageBuffer image = Smooth(model);
        ImageWriteOptions best;
        best.jpegQuality = 100;
        WriteImageAs(ImageFileFormat::JPEG, path, image, path, best);
        ImageFileExtras extras;
        const ImageBuffer back = ReadImage(path, extras);
        ASSERT_EQ(back.model, model);
        ASSERT_EQ(back.width, 64);
        EXPECT_LE(LargestDifference(image, back), 3);
        EXPECT_EQ(extras.metadata.jpegQuality, 100);

        // The quality read is the one written again; the default otherwise.
        for (int quality : {75, 92}) {
            ImageWriteOptions options;
            options.jpegQuality = quality;
            WriteImageAs(ImageFileFormat::JPEG, path, image, path, options);
            ImageFileExtras again;
            ReadImage(path, again);
            EXPECT_EQ(again.metadata.jpegQuality, quality);
        }
        // Without options the writer uses kDefaultJpegQuality, which the file then reports.
        WriteImageAs(ImageFileFormat::JPEG, path, image, path);
        ImageFileExtras byDefault;
        ReadImage(path, byDefault);
        EXPECT_EQ(byDefault.metadata.jpegQuality, kDefaultJpegQuality);
    }
}

TEST_F(JpegTest, RefusesCutAndUnsupportedFiles) {
    const std::string whole = scratch.file("whole.jpg");
    WriteImageAs(ImageFileFormat::JPEG, whole, Smooth(ColorModel::RGB), whole);
    std::vector<uint8_t> bytes = ReadBytes(whole);
    const std::string cut = scratch.file("cut.jpg");
    // Only the first half of the bytes is kept, so the file ends inside its compressed data. The
    // exact message is the quoted path followed by "is truncated".
    WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    EXPECT_EQ(ReadErrorOf(cut), "'" + cut + "' is truncated");

    // A CMYK JPEG, made with the library.
    const std::string cmyk = scratch.file("cmyk.jpg");
    {
        std::FILE* file = std::fopen(cmyk.c_str(), "wb");
        jpeg_compress_struct c{};
        jpeg_error_mgr error{};
        c.err = jpeg_std_error(&error);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, file);
        c.image_width = 8;
        c.image_height = 8;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&c);
        jpeg_start_compress(&c, TRUE);
        // Each row is 8 pixels of 4 components, 32 bytes. The same row buffer is handed to the
        // library for all 8 rows.
        std::vector<uint8_t> row(32, 128);
        JSAMPROW r = row.data();
        while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &r, 1);
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(file);
    }
    // ReadErrorOf is called a second time only to print the message when the check fails.
    EXPECT_NE(ReadErrorOf(cmyk).find("unsupported JPEG colour space"), std::string::npos) << ReadErrorOf(cmyk);
}

}  // namespace

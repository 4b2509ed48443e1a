// JPEG files read and written a band of rows at a time: greyscale, RGB and
// progressive files read in bands of odd sizes exactly as whole; the same
// bytes written in bands as whole, markers and quality included; a file cut
// in its scan failing at a later band; an unfinished writer; memory that
// does not grow with the height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>

#include "bands_fixture.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;
using namespace bands_test;

namespace {

// A progressive RGB file written by libjpeg itself (the host writes
// baseline files): decoded through the library's buffered path.
void WriteProgressive(const std::string& path, const ImageBuffer& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < image.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

class JpegRows : public ImageFileTest {};

}  // namespace

TEST_F(JpegRows, ReadInBandsAsWhole) {
    const std::string grey = scratch.file("grey.jpg"), rgb = scratch.file("rgb.jpg");
    const std::string progressive = scratch.file("progressive.jpg");
    WriteImage(grey, PatternImage(29, 37, 8, ColorModel::Grey, 0));
    WriteImage(rgb, PatternImage(29, 37, 8, ColorModel::RGB, 0));
    WriteProgressive(progressive, PatternImage(29, 37, 8, ColorModel::RGB, 0, 2));
    ExpectBandsReadAsWhole({grey, rgb, progressive});
}

TEST_F(JpegRows, WriteInBandsTheBytesOfAWholeWrite) {
    ImageMetadata metadata;
    metadata.iccProfile.assign(70000, 3);  // in two APP2 segments
    metadata.resolution = ImageResolution{72, 96, ResolutionUnit::Centimetre};
    metadata.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    metadata.xmp = "<x:xmpmeta/>";
    metadata.jpegQuality = 70;
    for (ColorModel model : {ColorModel::Grey, ColorModel::RGB}) {
        SCOPED_TRACE(ColorModelName(model));
        const ImageBuffer image = PatternImage(29, 37, 8, model, 0);
        ImageWriteOptions options;
        options.metadata = &metadata;
        const std::string name = std::string(ColorModelName(model)) + ".jpg";
        ExpectBandsWrittenAsWhole(ImageFileFormat::JPEG, scratch, name, image, options);
        const Decoded read = ReadInBands(scratch.file("whole_" + name), 5);
        EXPECT_EQ(read.metadata.iccProfile, metadata.iccProfile);
        EXPECT_EQ(read.metadata.jpegQuality, 70);
        EXPECT_TRUE(read.metadata.resolution == metadata.resolution);
    }
}

TEST_F(JpegRows, AFileCutInItsScanFailsAtALaterBand) {
    ExpectCutFileFailsAtALaterBand(PatternImage(256, 160, 8, ColorModel::RGB, 0), scratch.file("cut.jpg"), 14);
}

TEST_F(JpegRows, AnUnfinishedWriterLeavesARemovableFile) {
    const ImageBuffer image = PatternImage(64, 64, 8, ColorModel::RGB, 0);
    const std::string path = scratch.file("unfinished.jpg");
    AbandonWriter(ImageFileFormat::JPEG, path, image, 40);
    EXPECT_NE(ReadErrorOf(path), "(no error)");
    EXPECT_TRUE(std::filesystem::remove(path));
}

TEST_F(JpegRows, MemoryDoesNotGrowWithTheHeight) {
    // The tall image is 768 kB; a reader or writer holds a row of blocks
    // and the library's state.
    ImageShape shape;
    shape.width = 64;
    if (!ExpectHeapIndependentOfHeight(ImageFileFormat::JPEG, scratch, "jpg", shape, 64, 4096, 256 * 1024))
        GTEST_SKIP() << "the C library does not tell how much heap is in use";
}

// TIFF files read and written a band of rows at a time: the same samples,
// originals and file bytes as the whole-image reader and writer in every
// layout, failures at the band where the data goes bad, and a reader
// whose buffers do not grow with the image's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <tiffio.h>

#include "imagefile/image_error.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imagefile/image_tiff_rows.h"
#include "imageio_fixture.h"
#include "photo_fixtures.h"
#include "tiff_fixtures.h"

using namespace qhost;
using namespace imageio_test;

namespace {

const Variant kRowVariants[] = {
    {"raw_strips", false, false, 5, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA},
    {"raw_one_strip", false, false, 1000, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA},
    {"big_endian_strips", false, false, 3, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA, true},
    {"lzw_strips", false, false, 5, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA},
    {"planar_strips_deflate", false, true, 4, COMPRESSION_ADOBE_DEFLATE, EXTRASAMPLE_UNASSALPHA},
    {"tiles_packbits", true, false, 0, COMPRESSION_PACKBITS, EXTRASAMPLE_UNASSALPHA},
    {"planar_tiles", true, true, 0, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA},
};

struct Shape {
    int depth;
    ColorModel model;
    int alpha;
};

const Shape kShapes[] = {{16, ColorModel::RGB, 1}, {16, ColorModel::Lab, 0}, {8, ColorModel::Lab, 1},
                         {32, ColorModel::Grey, 0}, {8, ColorModel::CMYK, 0}};

struct Rows {
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> originals;  // 16-bit images only
};

// Every row of the file, read `band` rows at a time.
Rows ReadInBands(const std::string& path, int32_t band, ImageMetadata* metadata = nullptr) {
    const std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::TIFF, path, metadata);
    const ImageShape& shape = reader->shape();
    Rows rows;
    rows.pixels.resize(shape.rowBytes() * size_t(shape.height));
    if (shape.depth == 16) rows.originals.resize(shape.rowSamples() * size_t(shape.height));
    for (int32_t y = 0; y < shape.height; y += band) {
        const int32_t count = std::min(band, shape.height - y);
        reader->ReadRows(rows.pixels.data() + size_t(y) * shape.rowBytes(),
                         rows.originals.empty() ? nullptr : rows.originals.data() + size_t(y) * shape.rowSamples(),
                         count);
    }
    reader->Finish(metadata);
    return rows;
}

// Writes the image `band` rows at a time, with its originals (or none).
void WriteInBands(const std::string& path, const ImageBuffer& image, int32_t band,
                  const std::vector<uint16_t>* original16, const ImageWriteOptions& options = {}) {
    const std::unique_ptr<ImageRowWriter> writer =
        CreateImageRowWriter(ImageFileFormat::TIFF, path, ShapeOf(image), path, options);
    const size_t rowSamples = size_t(image.width) * size_t(image.channels());
    for (int32_t y = 0; y < image.height; y += band) {
        const int32_t count = std::min(band, image.height - y);
        writer->WriteRows(image.row(y), original16 ? original16->data() + size_t(y) * rowSamples : nullptr, count);
    }
    writer->Finish();
}

// File values that the image's samples were read as (one less than the
// nearest for the lower half), except every third sample, which the filter
// is taken to have changed.
std::vector<uint16_t> OriginalsOf(const ImageBuffer& image) {
    std::vector<uint16_t> originals(image.sampleCount());
    const auto* host = reinterpret_cast<const uint16_t*>(image.pixels.data());
    for (size_t i = 0; i < originals.size(); ++i)
        originals[i] = i % 3 == 0 ? uint16_t(i) : uint16_t(std::min(65535, host[i] * 2 - (host[i] > 0 ? 1 : 0)));
    return originals;
}

std::string Name(const Shape& shape) { return ShapeName(shape.depth, shape.model, shape.alpha); }

class TiffBands : public ImageFileTest, public ::testing::WithParamInterface<std::tuple<Variant, Shape>> {};

}  // namespace

TEST_P(TiffBands, ReadAsTheWholeImageReaderReadsThem) {
    const Variant& variant = std::get<0>(GetParam());
    const Shape& shape = std::get<1>(GetParam());
    const ImageBuffer image = PatternImage(37, 23, shape.depth, shape.model, shape.alpha, 5);
    const std::string path = scratch.file("variant.tif");
    WriteVariant(path, image, variant);
    ImageFileExtras extras;
    const ImageBuffer whole = ReadImageOfFormat(ImageFileFormat::TIFF, path, &extras);
    ASSERT_TRUE(SameImage(image, whole));
    for (const int32_t band : {1, 7, 23}) {
        SCOPED_TRACE(band);
        ImageMetadata metadata;
        const Rows rows = ReadInBands(path, band, &metadata);
        EXPECT_TRUE(std::equal(rows.pixels.begin(), rows.pixels.end(), whole.pixels.begin(), whole.pixels.end()));
        EXPECT_EQ(rows.originals, extras.original16);
        EXPECT_EQ(metadata.tiffCompression, extras.metadata.tiffCompression);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffBands,
                         ::testing::Combine(::testing::ValuesIn(kRowVariants), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<Variant, Shape>>& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                Name(std::get<1>(info.param));
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Rows of 24000 bytes make strips of 10 rows (of 21 at 12000 bytes), so
// that bands of 1 and 7 rows end inside strips and span them.
TEST_F(ImageFileTest, TiffWrittenInBandsIsTheWholeImageWritersFile) {
    const std::string tagged = scratch.file("tagged.tif");
    MakeTaggedTiff(tagged, COMPRESSION_NONE);
    ImageMetadata carried;
    OpenImageForRows(tagged, &carried);
    for (const Shape& shape : kShapes) {
        const ImageBuffer image = PatternImage(3000, 45, shape.depth, shape.model, shape.alpha, 9);
        const std::vector<uint16_t> originals = shape.depth == 16 ? OriginalsOf(image) : std::vector<uint16_t>();
        for (const TiffCompression compression : {TiffCompression::None, TiffCompression::LZW, TiffCompression::Deflate}) {
            SCOPED_TRACE(Name(shape) + " compression " + std::to_string(int(compression)));
            ImageWriteOptions options;
            options.metadata = &carried;
            options.compression = compression;
            options.original16 = originals.empty() ? nullptr : &originals;
            WriteImageAs(ImageFileFormat::TIFF, scratch.file("whole.tif"), image, "whole.tif", options);
            const std::vector<uint8_t> expected = ReadBytes(scratch.file("whole.tif"));
            for (const int32_t band : {1, 7, 45}) {
                WriteInBands(scratch.file("bands.tif"), image, band, options.original16, options);
                EXPECT_TRUE(ReadBytes(scratch.file("bands.tif")) == expected) << band;
            }
            // Samples left as they were read are written as their originals.
            if (originals.empty()) continue;
            ImageFileExtras written;
            ReadImageOfFormat(ImageFileFormat::TIFF, scratch.file("bands.tif"), &written);
            size_t kept = 0;
            for (size_t i = 0; i < originals.size(); ++i)
                if (i % 3 != 0) kept += written.original16[i] == originals[i];
            EXPECT_EQ(kept, originals.size() - (originals.size() + 2) / 3);
        }
    }
}

// What the reader learns at its end reaches the file at Finish: EXIF, XMP
// and IPTC are written after the directory; a colour profile cannot follow
// the image data, and the caller is told.
TEST_F(ImageFileTest, TiffMetadataLearntBeforeFinishIsWrittenOrToldOf) {
    const std::string tagged = scratch.file("tagged.tif");
    MakeTaggedTiff(tagged, COMPRESSION_NONE);
    ImageMetadata full;
    OpenImageForRows(tagged, &full);
    ASSERT_TRUE(full.carriesExifXmpOrIptc());
    ASSERT_FALSE(full.iccProfile.empty());
    const ImageBuffer image = PatternImage(300, 40, 8, ColorModel::RGB, 0, 2);
    ImageWriteOptions wholeOptions;
    wholeOptions.metadata = &full;
    WriteImageAs(ImageFileFormat::TIFF, scratch.file("whole.tif"), image, "whole.tif", wholeOptions);

    for (const bool lateProfile : {false, true}) {
        SCOPED_TRACE(lateProfile);
        ImageMetadata metadata = full;
        metadata.exif.clear();
        metadata.xmp.clear();
        metadata.iptc.clear();
        if (lateProfile) metadata.iccProfile.clear();
        std::vector<std::string> told;
        ImageWriteOptions options;
        options.metadata = &metadata;
        options.leftOut = [&told](const std::string& what) { told.push_back(what); };
        const std::string path = scratch.file("bands.tif");
        const std::unique_ptr<ImageRowWriter> writer =
            CreateImageRowWriter(ImageFileFormat::TIFF, path, ShapeOf(image), path, options);
        writer->WriteRows(image.row(0), nullptr, image.height);
        metadata = full;
        writer->Finish();
        ImageMetadata written;
        OpenImageForRows(path, &written);
        EXPECT_EQ(written.xmp, full.xmp);
        EXPECT_EQ(written.iptc, full.iptc);
        if (!lateProfile) {
            EXPECT_TRUE(ReadBytes(path) == ReadBytes(scratch.file("whole.tif")));
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_TRUE(written.iccProfile.empty());
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find("colour profile"), std::string::npos) << told[0];
        }
    }
}

// A strip that cannot be decoded, and a file cut while it is read: the
// bands before read as they should; the band that reaches the bad data
// throws, naming the file.
TEST_F(ImageFileTest, TiffBandsFailWhereTheDataGoesBad) {
    const ImageBuffer image = PatternImage(40, 40, 8, ColorModel::Grey, 0, 3);
    struct Case {
        const char* name;
        uint16_t compression;
        bool cut;  // else the strip's data is overwritten
        const char* fragment;
    };
    const Case cases[] = {
        {"corrupt_deflate", COMPRESSION_ADOBE_DEFLATE, false, ": "},
        {"cut_raw", COMPRESSION_NONE, true, "is truncated"},
        {"cut_lzw", COMPRESSION_LZW, true, "is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(std::string(c.name) + ".tif");
        WriteVariant(path, image, {c.name, false, false, 4, c.compression, EXTRASAMPLE_UNASSALPHA});
        // Strip 5 holds rows 20 to 23: the third band of 7 rows reaches it.
        uint64_t offset = 0;
        {
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            offset = TIFFGetStrileOffset(tif, 5);
            TIFFClose(tif);
        }
        if (!c.cut) {
            std::vector<uint8_t> bytes = ReadBytes(path);
            std::fill_n(bytes.begin() + std::ptrdiff_t(offset), 8, uint8_t(0xFF));
            WriteBytes(path, bytes);
        }
        const std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::TIFF, path, nullptr);
        if (c.cut) std::filesystem::resize_file(path, offset);
        std::vector<uint8_t> rows(7 * image.rowBytes());
        for (int32_t y = 0; y < 14; y += 7) {
            reader->ReadRows(rows.data(), nullptr, 7);
            EXPECT_EQ(std::memcmp(rows.data(), image.row(y), rows.size()), 0) << y;
        }
        ::testing::internal::CaptureStderr();
        const std::string message = ErrorOf([&] { reader->ReadRows(rows.data(), nullptr, 7); });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(message.find(QuotedPath(path)), 0u) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
}

// An unfinished file is closed as it is, for the caller to remove.
TEST_F(ImageFileTest, TiffWriterDestroyedUnfinishedLeavesAFileToRemove) {
    const ImageBuffer image = PatternImage(3000, 45, 16, ColorModel::RGB, 0, 4);
    for (const TiffCompression compression : {TiffCompression::None, TiffCompression::Deflate}) {
        for (const int32_t rows : {0, 7}) {
            SCOPED_TRACE(rows);
            const std::string path = scratch.file("unfinished.tif");
            ImageWriteOptions options;
            options.compression = compression;
            ::testing::internal::CaptureStderr();
            {
                const std::unique_ptr<ImageRowWriter> writer =
                    CreateImageRowWriter(ImageFileFormat::TIFF, path, ShapeOf(image), path, options);
                writer->WriteRows(image.row(0), nullptr, rows);
            }
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_TRUE(std::filesystem::remove(path));
        }
    }
}

// What a reader holds between bands depends on the width and the layout,
// not on the height; uncompressed strips go straight to the caller.
TEST_F(ImageFileTest, TiffReaderHoldsNoMoreForATallerImage) {
    for (const Variant& variant : kRowVariants) {
        SCOPED_TRACE(variant.name);
        size_t held[2] = {};
        for (const int32_t height : {40, 3000}) {
            const ImageBuffer image = PatternImage(64, height, 16, ColorModel::RGB, 0, 6);
            const std::string path = scratch.file("tall.tif");
            WriteVariant(path, image, variant);
            const std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::TIFF, path, nullptr);
            std::vector<uint8_t> rows(7 * image.rowBytes());
            size_t most = 0;
            for (int32_t y = 0; y < height; y += 7) {
                reader->ReadRows(rows.data(), nullptr, std::min(7, height - y));
                most = std::max(most, TiffReaderHeldBytes(*reader));
            }
            held[height == 40 ? 0 : 1] = most;
        }
        const bool raw = variant.compression == COMPRESSION_NONE && !variant.tiled && !variant.separate &&
                         !variant.bigEndian;
        if (variant.rowsPerStrip < 40) {
            EXPECT_EQ(held[0], held[1]);
        }
        // At most a strip or row of 16-pixel tiles and one tile, or nothing.
        const size_t rowBytes = 64 * 6;
        EXPECT_LE(held[1], raw ? 0 : 2 * std::max<size_t>(variant.rowsPerStrip, 16) * rowBytes);
    }
}

namespace {

// A greyscale image of side x side in Deflate strips of rowsPerStrip rows,
// each of them the given data.
void WriteSquareOfStrips(const std::string& path, uint32_t side, uint32_t rowsPerStrip,
                         const std::vector<uint8_t>& strip) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    for (uint32_t s = 0; s < (side + rowsPerStrip - 1) / rowsPerStrip; ++s)
        ASSERT_EQ(TIFFWriteRawStrip(tif, s, const_cast<uint8_t*>(strip.data()), tmsize_t(strip.size())),
                  tmsize_t(strip.size()));
    TIFFClose(tif);
}

}  // namespace

// An image beyond the whole-image limit is refused whole but read a band
// at a time, unless a compressed strip would have to be held beyond it.
TEST_F(ImageFileTest, TiffBeyondTheWholeImageLimitIsReadInBands) {
    const uint32_t side = 70000;  // 4.9 GB of 8-bit greyscale
    ASSERT_GT(uint64_t(side) * side, kMaxImageBytes);
    const std::string path = scratch.file("huge.tif");
    std::vector<uint8_t> row(side);
    for (uint32_t x = 0; x < side; ++x) row[x] = uint8_t(x / 1000);
    WriteSquareOfStrips(path, side, 1, Deflated(row));

    EXPECT_NE(ReadErrorOf(path).find("limit"), std::string::npos) << ReadErrorOf(path);
    const std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::TIFF, path, nullptr);
    EXPECT_EQ(reader->shape().height, int32_t(side));
    std::vector<uint8_t> rows(7 * size_t(side));
    reader->ReadRows(rows.data(), nullptr, 7);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(std::memcmp(rows.data() + size_t(r) * side, row.data(), side), 0) << r;
    }
    EXPECT_LE(TiffReaderHeldBytes(*reader), size_t(side));

    const std::string oneStrip = scratch.file("one_strip.tif");
    WriteSquareOfStrips(oneStrip, side, side, Deflated(row));
    const std::string message =
        ErrorOf([&] { OpenImageRowReader(ImageFileFormat::TIFF, oneStrip, nullptr); });
    EXPECT_NE(message.find("TIFF strips of 70000 rows are too large to be read a band of rows at a time"),
              std::string::npos)
        << message;
}

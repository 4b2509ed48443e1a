// Netpbm files read and written a band of rows at a time: every kind and
// depth, rescaled maxvals and big-endian PFM read in bands of odd sizes
// exactly as whole, the same bytes written in bands as whole (16-bit
// originals kept), a bad sample failing at its band, an unfinished writer,
// and memory that does not grow with the height.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "bands_fixture.h"
#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;
using namespace bands_test;

namespace {

struct NetpbmCase {
    const char* name;
    ImageFileFormat format;
    int depth;
    ColorModel model;
    int alpha;
};

const NetpbmCase kCases[] = {
    {"grey8.pgm", ImageFileFormat::PGM, 8, ColorModel::Grey, 0},
    {"grey16.pgm", ImageFileFormat::PGM, 16, ColorModel::Grey, 0},
    {"rgb8.ppm", ImageFileFormat::PPM, 8, ColorModel::RGB, 0},
    {"rgb16.ppm", ImageFileFormat::PPM, 16, ColorModel::RGB, 0},
    {"greyalpha16.pam", ImageFileFormat::PAM, 16, ColorModel::Grey, 1},
    {"rgbalpha8.pam", ImageFileFormat::PAM, 8, ColorModel::RGB, 1},
    {"cmykalpha16.pam", ImageFileFormat::PAM, 16, ColorModel::CMYK, 1},
    {"grey.pfm", ImageFileFormat::PFM, 32, ColorModel::Grey, 0},
    {"rgb.pfm", ImageFileFormat::PFM, 32, ColorModel::RGB, 0},
};

// Raw big-endian samples after a header: a maxval other than 255 or 65535.
std::vector<uint8_t> Rescaled16Pgm(int32_t width, int32_t height, unsigned maxval) {
    std::vector<uint8_t> file = Bytes("P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                                      std::to_string(maxval) + "\n");
    for (int32_t i = 0; i < width * height; ++i) {
        const unsigned value = unsigned(i * 37) % (maxval + 1);
        file.push_back(uint8_t(value >> 8));
        file.push_back(uint8_t(value & 0xff));
    }
    return file;
}

// A big-endian PFM (positive scale) whose rows, bottom first, count up.
std::vector<uint8_t> BigEndianPfm(int32_t width, int32_t height) {
    std::vector<uint8_t> file = Bytes("PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n1.0\n");
    for (int32_t i = 0; i < width * height * 3; ++i) {
        const float value = float(i) / 8.0f;
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int shift : {24, 16, 8, 0}) file.push_back(uint8_t(bits >> shift));
    }
    return file;
}

// 16-bit originals that the nearest file value would not give back: the
// other file value each host value is read as, where there is one.
std::vector<uint16_t> OtherOriginals(const ImageBuffer& image) {
    std::vector<uint16_t> originals(image.sampleCount());
    for (size_t i = 0; i < originals.size(); ++i) {
        uint16_t host;
        std::memcpy(&host, image.pixels.data() + 2 * i, 2);
        const uint16_t nearest = FileFromHost16(host);
        const uint16_t other = nearest % 2 == 0 ? uint16_t(nearest - 1) : uint16_t(nearest + 1);
        originals[i] = host > 0 && host < 32768 && HostFromFile16(other) == host ? other : nearest;
    }
    return originals;
}

class NetpbmRows : public ImageFileTest {};

}  // namespace

TEST_F(NetpbmRows, ReadInBandsAsWhole) {
    std::vector<std::string> files;
    for (const NetpbmCase& c : kCases) {
        files.push_back(scratch.file(c.name));
        WriteImage(files.back(), PatternImage(13, 23, c.depth, c.model, c.alpha));
    }
    files.push_back(scratch.file("maxval1000.pgm"));
    WriteBytes(files.back(), Rescaled16Pgm(5, 19, 1000));
    files.push_back(scratch.file("maxval7.pgm"));
    WriteBytes(files.back(), Bytes("P5\n3 9\n7\n" + std::string("\1\2\3\4\5\6\7\0\1\2\3\4\5\6\7\0\1\2\3\4\5\6\7\0\1\2\3", 27)));
    files.push_back(scratch.file("bigendian.pfm"));
    WriteBytes(files.back(), BigEndianPfm(4, 17));

    for (const std::string& file : files) {
        const Decoded whole = ReadWhole(file);
        for (int32_t band : kBandSizes) {
            SCOPED_TRACE(file + " in bands of " + std::to_string(band));
            EXPECT_TRUE(SameDecoding(whole, ReadInBands(file, band)));
        }
    }
    // The big-endian PFM's top row is its last in the file.
    const Decoded pfm = ReadWhole(files.back());
    float topLeft;
    std::memcpy(&topLeft, pfm.image.row(0), 4);
    EXPECT_EQ(topLeft, float(16 * 4 * 3) / 8.0f);
}

TEST_F(NetpbmRows, WriteInBandsTheBytesOfAWholeWrite) {
    for (const NetpbmCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ImageBuffer image = PatternImage(13, 23, c.depth, c.model, c.alpha, 5);
        const std::vector<uint16_t> originals = c.depth == 16 ? OtherOriginals(image) : std::vector<uint16_t>();
        ImageWriteOptions options;
        options.original16 = originals.empty() ? nullptr : &originals;
        const std::string whole = scratch.file(std::string("whole_") + c.name);
        WriteImageAs(c.format, whole, image, whole, nullptr, options);
        const std::vector<uint8_t> expected = ReadBytes(whole);
        for (int32_t band : kBandSizes) {
            const std::string banded = scratch.file(std::to_string(band) + "_" + c.name);
            WriteInBands(c.format, banded, image, options.original16, band);
            EXPECT_EQ(ReadBytes(banded), expected) << "bands of " << band;
        }
        // The originals come back exactly.
        if (c.depth == 16) {
            EXPECT_EQ(ReadWhole(whole).originals, originals);
        }
    }
}

TEST_F(NetpbmRows, ABadSampleFailsAtItsBand) {
    // 4 x 30 at maxval 200: row 15 holds a 201.
    std::string raster(4 * 30, '\x64');
    raster[15 * 4 + 2] = char(201);
    const std::string path = scratch.file("bad_row.pgm");
    WriteBytes(path, Bytes("P5\n4 30\n200\n" + raster));
    std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::PGM, path, nullptr);
    std::vector<uint8_t> band(7 * 4);
    reader->ReadRows(band.data(), nullptr, 7);
    reader->ReadRows(band.data(), nullptr, 7);
    EXPECT_EQ(band[0], uint8_t((100 * 255 + 100) / 200));
    EXPECT_NE(ErrorOf([&] { reader->ReadRows(band.data(), nullptr, 7); }).find("sample value 201 exceeds maxval 200"),
              std::string::npos);
}

TEST_F(NetpbmRows, AnUnfinishedWriterLeavesARemovableFile) {
    for (const NetpbmCase& c : {kCases[1], kCases[8]}) {
        SCOPED_TRACE(c.name);
        const ImageBuffer image = PatternImage(13, 23, c.depth, c.model, c.alpha);
        const std::string path = scratch.file(c.name);
        {
            std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(c.format, path, ShapeOf(image), path);
            writer->WriteRows(image.pixels.data(), nullptr, 10);
        }
        if (c.format != ImageFileFormat::PFM) {
            EXPECT_NE(ReadErrorOf(path).find("is truncated"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::remove(path));
    }
}

TEST_F(NetpbmRows, MemoryDoesNotGrowWithTheHeight) {
    for (const NetpbmCase& c : {kCases[3], kCases[8]}) {
        SCOPED_TRACE(c.name);
        int64_t reading[2] = {}, writing[2] = {};
        const int32_t heights[2] = {16, 2048};
        for (int i = 0; i < 2; ++i) {
            const ImageBuffer image = PatternImage(64, heights[i], c.depth, c.model, c.alpha);
            const std::string path = scratch.file(std::to_string(i) + c.name);
            WriteImage(path, image);
            reading[i] = PeakHeapWhileReading(path);
            writing[i] = PeakHeapWhileWriting(c.format, path, ShapeOf(image));
        }
        if (reading[0] < 0) GTEST_SKIP() << "the C library does not tell how much heap is in use";
        // The tall image is 2 MB and more; the rows a reader or writer
        // holds, a few kilobytes (and the file buffer, which stdio
        // allocates at the first transfer, whenever that falls).
        EXPECT_LE(reading[1], reading[0] + 8 * 1024);
        EXPECT_LE(writing[1], writing[0] + 8 * 1024);
        EXPECT_LT(reading[1], 64 * 1024);
        EXPECT_LT(writing[1], 64 * 1024);
    }
}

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

    ExpectBandsReadAsWhole(files);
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
        ExpectBandsWrittenAsWhole(c.format, scratch, c.name, image, options);
        // The originals come back exactly.
        if (c.depth == 16) {
            EXPECT_EQ(ReadWhole(scratch.file(std::string("whole_") + c.name)).originals, originals);
        }
    }
}

TEST_F(NetpbmRows, ABadSampleFailsAtItsBand) {
    // 4 x 30 at maxval 200: row 15 holds a 201.
    std::string raster(4 * 30, '\x64');
    raster[15 * 4 + 2] = char(201);
    const std::string path = scratch.file("bad_row.pgm");
    WriteBytes(path, Bytes("P5\n4 30\n200\n" + raster));
    int32_t firstRow = 0;
    EXPECT_NE(FirstFailingBand(path, &firstRow).find("sample value 201 exceeds maxval 200"), std::string::npos);
    EXPECT_EQ(firstRow, 14);
}

TEST_F(NetpbmRows, AnUnfinishedWriterLeavesARemovableFile) {
    for (const NetpbmCase& c : {kCases[1], kCases[8]}) {
        SCOPED_TRACE(c.name);
        const ImageBuffer image = PatternImage(13, 23, c.depth, c.model, c.alpha);
        const std::string path = scratch.file(c.name);
        AbandonWriter(c.format, path, image, 10);
        if (c.format != ImageFileFormat::PFM) {
            EXPECT_NE(ReadErrorOf(path).find("is truncated"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::remove(path));
    }
}

TEST_F(NetpbmRows, MemoryDoesNotGrowWithTheHeight) {
    // The tall images are 2 MB and more; a reader or writer holds a few
    // rows.
    for (const NetpbmCase& c : {kCases[3], kCases[8]}) {
        SCOPED_TRACE(c.name);
        ImageShape shape;
        shape.width = 64;
        shape.depth = c.depth;
        shape.model = c.model;
        if (!ExpectHeapIndependentOfHeight(c.format, scratch, "pnm", shape, 16, 2048, 64 * 1024))
            GTEST_SKIP() << "the C library does not tell how much heap is in use";
    }
}

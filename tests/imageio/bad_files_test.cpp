// Missing, empty, garbage, truncated and unsupported files: each gives an
// ImageFileError with one line naming the file and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagefile/image_io.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// One case of a bad file: the name it is written under in the scratch folder, its exact bytes, and
// a piece of text the error message must contain.
struct BadFile {
    const char* name;
    std::vector<uint8_t> content;
    const char* fragment;
};

// Pads the header with `zeros` zero bytes, so a raster can be given just short of its size. For
// example, "P5\n4 4\n255\n" needs 4 × 4 = 16 raster bytes, and 10 make it truncated; a 4 × 4 PPM
// with maxval 65535 needs 4 × 4 × 3 × 2 = 96, and 95 are given.
std::vector<uint8_t> Concat(std::vector<uint8_t> head, size_t zeros) {
    head.resize(head.size() + zeros, 0);
    return head;
}

// Each case is read through ReadImage, which takes no format, so the name's extension alone picks
// nothing. huge.ppm asks for 100000 × 100000 × 3 bytes, about 30 GB, over the 4 GiB limit.
// large_but_short.pgm asks for 60000 × 60000 = 3.6e9 bytes, just under the limit, so its shape
// passes and the short raster then fails as truncated.
std::vector<BadFile> NetpbmCases() {
    return {
        {"empty.pgm", {}, "file is empty"},
        {"garbage.pgm", Bytes("hello, world"), "not a TIFF, PNG, JPEG or netpbm image file"},
        {"unknown_magic.pgm", Bytes("P9\n1 1\n255\n"), "not a TIFF, PNG, JPEG or netpbm image file"},
        {"plain.pgm", Bytes("P2\n1 1\n255\n0\n"), "plain and bitmap netpbm files (P1 to P4) are not supported"},
        {"bitmap.pbm", Bytes("P4\n8 1\n\x55"), "not supported"},
        {"header_cut.pgm", Bytes("P5\n3 "), "is truncated"},
        {"one_byte.pgm", Bytes("P"), "is truncated"},
        {"raster_cut.pgm", Concat(Bytes("P5\n4 4\n255\n"), 10), "is truncated"},
        {"raster_cut16.ppm", Concat(Bytes("P6\n4 4\n65535\n"), 95), "is truncated"},
        {"zero_width.pgm", Bytes("P5\n0 4\n255\n"), "zero size (0 x 4)"},
        {"zero_height.ppm", Bytes("P6\n4 0\n255\n"), "zero size (4 x 0)"},
        {"maxval_zero.pgm", Concat(Bytes("P5\n1 1\n0\n"), 1), "unsupported maxval 0"},
        {"maxval_big.pgm", Concat(Bytes("P5\n1 1\n70000\n"), 4), "unsupported maxval 70000"},
        {"above_maxval.pgm", Bytes("P5\n2 1\n7\n\x03\x09"), "sample value 9 exceeds maxval 7"},
        {"above_maxval16.pgm", Bytes("P5\n1 1\n1000\n\x03\xe9"), "sample value 1001 exceeds maxval 1000"},
        {"huge.ppm", Concat(Bytes("P6\n100000 100000\n255\n"), 64), "more than the 4.0 GiB limit"},
        {"large_but_short.pgm", Concat(Bytes("P5\n60000 60000\n255\n"), 64), "is truncated"},
        {"letters.pgm", Bytes("P5\nabc 4\n255\n"), "invalid width 'abc'"},
        {"negative.pgm", Bytes("P5\n-3 4\n255\n"), "invalid width '-3'"},
        {"overflow.pgm", Bytes("P5\n1 99999999999\n255\n"), "invalid height '99999999999'"},
        {"endless_comment.pgm", Bytes("P5\n#" + std::string(70000, 'x')), "header is too long"},
        {"bad_tupltype.pam",
         Concat(Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n"), 1),
         "unsupported PAM TUPLTYPE 'BLACKANDWHITE'"},
        {"wrong_depth.pam",
         Concat(Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"), 4),
         "PAM TUPLTYPE RGB needs DEPTH 3, not 4"},
        {"no_maxval.pam", Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nENDHDR\n\x01"),
         "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL"},
        {"no_tupltype.pam", Concat(Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n"), 4),
         "PAM header lacks TUPLTYPE"},
        {"strange_line.pam", Bytes("P7\nWIDTH 1\nCOLOUR blue\nENDHDR\n"), "unknown PAM header line 'COLOUR blue'"},
        {"no_endhdr.pam", Bytes("P7\nWIDTH 1\nHEIGHT 1\n"), "is truncated"},
        {"zero_scale.pfm", Concat(Bytes("PF\n1 1\n0\n"), 12), "invalid PFM scale '0'"},
        {"word_scale.pfm", Concat(Bytes("Pf\n1 1\nbig\n"), 4), "invalid PFM scale 'big'"},
        {"raster_cut.pfm", Concat(Bytes("PF\n2 2\n-1.0\n"), 47), "is truncated"},
        {"tiff_magic_cut.tif", Bytes("II*"), "is truncated"},
        {"png_magic_cut.png", Bytes("\x89PN"), "is truncated"},
    };
}

// A successful read is itself a failure. Any exception other than ImageFileError is not caught
// here, so it escapes to gtest and fails the test. The message must name the quoted path, contain
// the fragment, stay on one line, and carry the same path in error.path().
void ExpectClearError(const std::string& path, const std::string& fragment) {
    try {
        const ImageBuffer image = ReadImage(path);
        ADD_FAILURE() << path << " was read as a " << image.width << "x" << image.height << " image";
    } catch (const ImageFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(QuotedPath(path)), std::string::npos) << message;
        EXPECT_NE(message.find(fragment), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(error.path(), path);
    }
}

}  // namespace

// The bytes are written exactly as listed, and SCOPED_TRACE tags any failure with the case's name.
TEST_F(ImageFileTest, BadNetpbmFilesGiveClearErrors) {
    for (const BadFile& bad : NetpbmCases()) {
        SCOPED_TRACE(bad.name);
        const std::string path = scratch.file(bad.name);
        WriteBytes(path, bad.content);
        ExpectClearError(path, bad.fragment);
    }
}

// The missing file is read twice, once for each fragment. A folder only needs a message starting
// with "cannot ", whatever reason follows.
TEST_F(ImageFileTest, MissingFileAndFolderGiveClearErrors) {
    ExpectClearError(scratch.file("missing.tif"), "cannot open");
    ExpectClearError(scratch.file("missing.tif"), "No such file or directory");
    std::filesystem::create_directory(scratch.file("folder.pgm"));
    ExpectClearError(scratch.file("folder.pgm"), "cannot ");
}

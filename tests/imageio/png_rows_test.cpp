// PNG files read and written a band of rows at a time: every layout, an
// interlaced and a palette file read in bands of odd sizes exactly as whole;
// the same bytes written in bands as whole, metadata and 16-bit originals
// included; text learnt after the image data written and read after it; a
// file cut in its image data failing at a later band; an unfinished writer;
// memory that does not grow with the height.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>

#include <png.h>

#include "bands_fixture.h"
#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;
using namespace bands_test;

namespace {

// One of the layouts the host writer makes: a depth of 8 or 16, grey or RGB, and alpha as 0 or 1
// extra channel.
struct PngCase {
    int depth;
    ColorModel model;
    int alpha;
};

// Every combination of the two depths, two models and alpha or none, used both as files to read
// and as band-write cases.
const PngCase kCases[] = {
    {8, ColorModel::Grey, 0}, {16, ColorModel::Grey, 0}, {8, ColorModel::Grey, 1}, {16, ColorModel::Grey, 1},
    {8, ColorModel::RGB, 0},  {16, ColorModel::RGB, 0},  {8, ColorModel::RGB, 1},  {16, ColorModel::RGB, 1},
};

// Gives names such as "16rgba.png" or "8grey.png", used both as the scratch file name and as the
// trace label.
std::string NameOf(const PngCase& c) {
    return std::to_string(c.depth) + (c.model == ColorModel::RGB ? "rgb" : "grey") + (c.alpha ? "a" : "") + ".png";
}

// A file written by libpng itself, for what the host's writer does not
// make: interlaced and palette files. Rows are the file's row bytes.
bool WriteWithLibpng(const std::string& path, uint32_t width, uint32_t height, int bitDepth, int colorType,
                     int interlace, const std::vector<std::vector<uint8_t>>& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a longjmp back here; the structs and the file are released and
    // false is returned, which the callers turn into a failed ASSERT.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Default compression and filter types; interlace is the caller's choice, PNG_INTERLACE_ADAM7
    // giving the interlaced fixtures.
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Sixteen distinct colours, one for every 4-bit index; only palette files get a PLTE chunk, so
    // the array goes unused otherwise.
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = png_color{png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // The pointers borrow each row's storage, so rows must stay alive until png_write_image
    // returns.
    for (const std::vector<uint8_t>& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing close also counts as failure, so data that could not be flushed is not taken for a
    // good file.
    return std::fclose(file) == 0;
}

// Repeatable noise: a linear congruential state with a fixed seed, whose top byte fills each byte
// in turn, so every run makes the same files.
std::vector<std::vector<uint8_t>> NoiseRows(uint32_t height, size_t rowBytes) {
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(rowBytes));
    uint32_t state = 7;
    for (auto& row : rows)
        for (uint8_t& byte : row) byte = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    return rows;
}

// Where a chunk of this type starts in the file, or npos.
size_t ChunkAt(const std::vector<uint8_t>& png, const char* type, const std::string& startsWith = "") {
    // Skips the 8-byte signature; each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, hence the step of 12 + length.
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length = (size_t(png[at]) << 24) | (size_t(png[at + 1]) << 16) | (size_t(png[at + 2]) << 8) | png[at + 3];
        // The data is clamped to the file's end, so a length that runs past the end cannot read
        // out of range.
        const std::string data(png.begin() + long(at + 8), png.begin() + long(std::min(png.size(), at + 8 + length)));
        // startsWith is compared with the start of the data, so for text chunks it picks one by
        // keyword; an empty startsWith matches any chunk of the type, and data shorter than it
        // never matches.
        if (std::memcmp(&png[at + 4], type, 4) == 0 && data.compare(0, startsWith.size(), startsWith) == 0) return at;
        at += 12 + length;
    }
    // npos is the largest size_t, so in the order checks a missing chunk compares after every
    // chunk that was found.
    return std::string::npos;
}

// Metadata that reaches several PNG chunks at creation: sRGB intent, 300 dpi, gamma, a short EXIF
// block, XMP and two text entries, one of them a 500-character comment.
ImageMetadata SomeMetadata() {
    ImageMetadata m;
    m.srgbIntent = 0;
    m.resolution = ImageResolution{300, 300, ResolutionUnit::Inch};
    m.gamma = 0.45455;
    m.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    m.xmp = "<x:xmpmeta/>";
    m.pngText.push_back({"Title", "A title", false, false, "", ""});
    m.pngText.push_back({"Comment", std::string(500, 'c'), true, false, "", ""});
    return m;
}

class PngRows : public ImageFileTest {};

}  // namespace

TEST_F(PngRows, ReadInBandsAsWhole) {
    std::vector<std::string> files;
    // Host-written files of every layout at 13 x 23, so that no band size used divides the height
    // unless it is 1 or 23.
    for (const PngCase& c : kCases) {
        files.push_back(scratch.file(NameOf(c)));
        WriteImage(files.back(), PatternImage(13, 23, c.depth, c.model, c.alpha));
    }
    files.push_back(scratch.file("interlaced8rgb.png"));
    // Row bytes follow from the width: 13 RGB pixels at 8 bits are 39 bytes, 13 grey at 16 bits
    // are 26, and 13 four-bit indices take 52 bits, rounded up to 7 bytes; any nibble of noise is
    // a valid index into the 16-entry palette.
    ASSERT_TRUE(WriteWithLibpng(files.back(), 13, 23, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, NoiseRows(23, 39)));
    files.push_back(scratch.file("interlaced16grey.png"));
    ASSERT_TRUE(WriteWithLibpng(files.back(), 13, 23, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, NoiseRows(23, 26)));
    files.push_back(scratch.file("palette4.png"));
    ASSERT_TRUE(WriteWithLibpng(files.back(), 13, 23, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, NoiseRows(23, 7)));

    ExpectBandsReadAsWhole(files);
}

TEST_F(PngRows, WriteInBandsTheBytesOfAWholeWrite) {
    const ImageMetadata metadata = SomeMetadata();
    for (const PngCase& c : kCases) {
        SCOPED_TRACE(NameOf(c));
        const ImageBuffer image = PatternImage(13, 23, c.depth, c.model, c.alpha, 3);
        // Only 16-bit cases carry originals; an empty vector becomes a null pointer, so 8-bit
        // writes get none.
        const std::vector<uint16_t> originals = c.depth == 16 ? OtherOriginals(image) : std::vector<uint16_t>();
        ImageWriteOptions options;
        options.metadata = &metadata;
        options.original16 = originals.empty() ? nullptr : &originals;
        const std::vector<uint8_t> expected = ExpectBandsWrittenAsWhole(ImageFileFormat::PNG, scratch, NameOf(c), image, options);
        // Everything known at creation precedes the image data.
        EXPECT_LT(ChunkAt(expected, "tEXt"), ChunkAt(expected, "IDAT"));
        EXPECT_LT(ChunkAt(expected, "eXIf"), ChunkAt(expected, "IDAT"));
        if (c.depth == 16) {
            // The originals given to the writer must come back from the whole-written file, which
            // is found under its whole_ name.
            EXPECT_EQ(ReadWhole(scratch.file("whole_" + NameOf(c))).originals, originals);
        }
    }
}

TEST_F(PngRows, TextLearntByFinishFollowsTheImageDataAndIsReadAtFinish) {
    const ImageBuffer image = PatternImage(9, 11, 8, ColorModel::RGB, 0);
    ImageMetadata metadata;
    metadata.pngText.push_back({"Title", "known at creation", false, false, "", ""});
    ImageWriteOptions options;
    options.metadata = &metadata;
    const std::string path = scratch.file("trailing.png");
    {
        // options holds a pointer to metadata, so the writer sees at Finish the entries added to
        // it after the rows.
        std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(ImageFileFormat::PNG, path, ShapeOf(image), path, options);
        writer->WriteRows(image.pixels.data(), nullptr, image.height);
        // This entry has a language and a translated keyword and is looked for below as an iTXt
        // chunk after IDAT; the EXIF is also new at this point and must land after IDAT.
        metadata.pngText.push_back({"Comment", "learnt later", false, true, "en", "Kommentar"});
        metadata.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
        writer->Finish();
    }
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const size_t idat = ChunkAt(bytes, "IDAT");
    EXPECT_LT(ChunkAt(bytes, "tEXt", "Title"), idat);
    EXPECT_GT(ChunkAt(bytes, "iTXt", "Comment"), idat);
    EXPECT_GT(ChunkAt(bytes, "eXIf"), idat);

    ImageMetadata read;
    std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(ImageFileFormat::PNG, path, &read);
    // At open the reader has seen only the chunks before IDAT, so it holds just the Title entry.
    ASSERT_EQ(read.pngText.size(), 1u);
    std::vector<uint8_t> rows(ShapeOf(image).rowBytes() * size_t(image.height));
    reader->ReadRows(rows.data(), nullptr, image.height);
    EXPECT_EQ(rows, std::vector<uint8_t>(image.pixels.begin(), image.pixels.end()));
    // Finish reads the chunks after the image data and appends the trailing entry as the second
    // one.
    reader->Finish(&read);
    ASSERT_EQ(read.pngText.size(), 2u);
    EXPECT_EQ(read.pngText[1].text, "learnt later");
    EXPECT_EQ(read.pngText[1].language, "en");
    EXPECT_EQ(read.pngText[1].translatedKeyword, "Kommentar");
    // The whole-image reader finds both entries as well.
    EXPECT_EQ(ReadWhole(path).metadata.pngText.size(), 2u);
}

TEST_F(PngRows, AFileCutInItsImageDataFailsAtALaterBand) {
    ExpectCutFileFailsAtALaterBand(PatternImage(200, 120, 8, ColorModel::RGB, 0), scratch.file("cut.png"), 14);
}

TEST_F(PngRows, AnUnfinishedWriterLeavesARemovableFile) {
    const ImageBuffer image = PatternImage(13, 23, 16, ColorModel::RGB, 1);
    const std::string path = scratch.file("unfinished.png");
    AbandonWriter(ImageFileFormat::PNG, path, image, 10);
    // ReadErrorOf gives "(no error)" only when the read succeeds, so the abandoned file must fail
    // to read, yet it must still exist for remove to return true.
    EXPECT_NE(ReadErrorOf(path), "(no error)");
    EXPECT_TRUE(std::filesystem::remove(path));
}

TEST_F(PngRows, MemoryDoesNotGrowWithTheHeight) {
    // The tall image is 2 MB; a reader or writer holds a few rows and the
    // library's state. Both heights are large enough for zlib's full
    // window, which the library shrinks for smaller images.
    ImageShape shape;
    shape.width = 64;
    shape.depth = 16;
    shape.alphaChannels = 1;
    // Heights 256 and 4096 are compared at width 64, 16-bit with one alpha channel; false means
    // heap use could not be measured, which skips the test rather than failing it.
    if (!ExpectHeapIndependentOfHeight(ImageFileFormat::PNG, scratch, "png", shape, 256, 4096, 512 * 1024))
        GTEST_SKIP() << "the C library does not tell how much heap is in use";
}

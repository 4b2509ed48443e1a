// What image files carry besides their pixels, read and written back: the
// colour profile, resolution, EXIF, XMP, IPTC, TIFF tags and PNG chunks
// within and between formats, checked by reading the written file with the
// libraries themselves; TIFF compression kept or chosen.
#include <gtest/gtest.h>

#include <memory>

#include <png.h>
#include <tiffio.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "imagefile/image_io.h"
#include "imageio_fixture.h"
#include "photo_fixtures.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace qhost;
using namespace imageio_test;

namespace {

// Reads in with what it carries and writes out with it, as apply does.
ImageBuffer Carry(const std::string& in, const std::string& out, ImageWriteOptions options = {},
                  bool strip = false) {
    // The image is read together with its metadata and 16-bit file values, and both are passed to
    // the writer. The writer can then keep file values where pixels are unchanged. The output
    // format follows out's extension, and the pixels read are returned so that tests can compare
    // them with a reread.
    ImageFileExtras extras;
    ImageBuffer image = ReadImage(in, extras);
    if (strip) extras.metadata.StripDescriptive();
    options.metadata = &extras.metadata;
    options.original16 = &extras.original16;
    WriteImageAs(ImageFileFormatForPath(out), out, image, out, options);
    return image;
}

struct Embedded {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::string xmp;
    std::vector<uint8_t> icc;
};

Embedded EmbeddedOf(const std::string& path) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // The profile is copied only when the file defines one, so an empty vector means no profile.
    Embedded e{image->exifData(), image->iptcData(), image->xmpPacket(), {}};
    if (image->iccProfileDefined())
        e.icc.assign(image->iccProfile()->pData_, image->iccProfile()->pData_ + image->iccProfile()->size_);
    return e;
}

std::string ExifText(const Embedded& e, const char* key) {
    auto it = e.exif.findKey(Exiv2::ExifKey(key));
    // "(none)" marks an absent key and can be compared like a value. toString formats rationals as
    // text, for example "1/250".
    return it == e.exif.end() ? "(none)" : it->toString();
}

std::string IptcKeywords(const Embedded& e) {
    auto it = e.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords"));
    return it == e.iptc.end() ? "(none)" : it->toString();
}

// The camera metadata every tagged fixture carries.
void ExpectCameraMetadata(const std::string& path, const char* orientation) {
    const Embedded e = EmbeddedOf(path);
    EXPECT_EQ(ExifText(e, "Exif.Photo.ExposureTime"), "1/250") << path;
    EXPECT_EQ(ExifText(e, "Exif.Photo.FNumber"), "28/10") << path;
    EXPECT_EQ(ExifText(e, "Exif.Photo.DateTimeOriginal"), "2026:05:01 10:20:30") << path;
    EXPECT_EQ(ExifText(e, "Exif.Image.Make"), "Quillcam") << path;
    EXPECT_EQ(ExifText(e, "Exif.Image.Orientation"), orientation) << path;
    EXPECT_EQ(ExifText(e, "Exif.GPSInfo.GPSLatitudeRef"), "N") << path;
    EXPECT_EQ(IptcKeywords(e), "harbour") << path;
    EXPECT_NE(e.xmp.find("Ada Quill"), std::string::npos) << path;
}

struct TiffTags {
    // These initial values stand for tags the file lacks, since TIFFGetField leaves its output
    // untouched when a tag is absent. Compression 0 matches no COMPRESSION_ constant.
    uint16_t compression = 0;
    uint16_t predictor = 1;
    std::vector<uint8_t> icc;
    float xres = 0, yres = 0;
    uint16_t unit = 0;
    std::string artist, copyright;
    std::vector<float> white, primaries;
};

TiffTags TagsOf(const std::string& path) {
    TiffTags tags;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    // When the file cannot be opened, all defaults come back, so later checks fail on the values
    // rather than crashing.
    if (t == nullptr) return tags;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(t, TIFFTAG_PREDICTOR, &tags.predictor);
    uint32_t n = 0;
    void* data = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &n, &data))
        tags.icc.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &tags.xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &tags.yres);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &tags.unit);
    char* text = nullptr;
    if (TIFFGetField(t, TIFFTAG_ARTIST, &text)) tags.artist = text;
    if (TIFFGetField(t, TIFFTAG_COPYRIGHT, &text)) tags.copyright = text;
    float* values = nullptr;
    // The TIFF white point is 2 values and the primary chromaticities are 6, which is why the
    // copies use fixed counts.
    if (TIFFGetField(t, TIFFTAG_WHITEPOINT, &values)) tags.white.assign(values, values + 2);
    if (TIFFGetField(t, TIFFTAG_PRIMARYCHROMATICITIES, &values)) tags.primaries.assign(values, values + 6);
    TIFFClose(t);
    return tags;
}

struct PngChunks {
    std::vector<uint8_t> icc;
    png_uint_32 xppm = 0, yppm = 0;
    // -1 is neither PNG_RESOLUTION_UNKNOWN (0) nor PNG_RESOLUTION_METER, so a missing pHYs chunk
    // stays detectable.
    int unit = -1;
    double gamma = 0, whiteX = 0;
    std::vector<std::pair<std::string, std::string>> text;
    bool exif = false;
};

bool ReadWholePng(png_structp png, png_infop info, std::FILE* file) {
    // libpng reports errors by longjmp to this setjmp. Keeping it in a function whose locals are
    // trivial means the jump skips no destructor; in ChunksOf it would skip the unique_ptr.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // PNG_TRANSFORM_IDENTITY reads the pixels and all chunks without converting anything.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

PngChunks ChunksOf(const std::string& path) {
    PngChunks c;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // The Closer deleter closes the file on every return path, including the one after a libpng
    // error.
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) return c;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!ReadWholePng(png, info, file.get())) {
        png_destroy_read_struct(&png, &info, nullptr);
        return c;
    }
    png_charp name = nullptr;
    int method = 0;
    png_bytep profile = nullptr;
    png_uint_32 bytes = 0;
    if (png_get_iCCP(png, info, &name, &method, &profile, &bytes)) c.icc.assign(profile, profile + bytes);
    png_get_pHYs(png, info, &c.xppm, &c.yppm, &c.unit);
    png_get_gAMA(png, info, &c.gamma);
    double ignored = 0;
    // Only the white point's x is kept; the other seven outputs all land in one throwaway double.
    png_get_cHRM(png, info, &c.whiteX, &ignored, &ignored, &ignored, &ignored, &ignored, &ignored, &ignored);
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i)
        c.text.emplace_back(text[i].key, std::string(text[i].text, text[i].compression >= 1 ? text[i].itxt_length
                                                                                             : text[i].text_length));
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    // An eXIf chunk counts only when it has at least one byte.
    c.exif = png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exifBytes > 0;
    png_destroy_read_struct(&png, &info, nullptr);
    return c;
}

bool HasText(const PngChunks& c, const std::string& key, const std::string& text) {
    for (const auto& [k, t] : c.text)
        if (k == key && t == text) return true;
    return false;
}

class MetadataTest : public ImageFileTest {};

// The LZW input must come back with the same compression and horizontal predictor. Its profile,
// 300-per-inch resolution, text tags, white point, primaries and camera EXIF must also match.
TEST_F(MetadataTest, TiffKeepsProfileTagsCameraMetadataAndCompression) {
    const std::string in = scratch.file("in.tif"), out = scratch.file("out.tif");
    MakeTaggedTiff(in, COMPRESSION_LZW);
    const ImageBuffer pixels = Carry(in, out);
    EXPECT_TRUE(SameImage(pixels, ReadImage(out)));
    const TiffTags before = TagsOf(in), after = TagsOf(out);
    EXPECT_EQ(after.compression, COMPRESSION_LZW);
    EXPECT_EQ(after.predictor, PREDICTOR_HORIZONTAL);
    EXPECT_EQ(after.icc, TestIccProfile());
    EXPECT_EQ(after.xres, 300.0f);
    EXPECT_EQ(after.yres, 300.0f);
    EXPECT_EQ(after.unit, RESUNIT_INCH);
    EXPECT_EQ(after.artist, "Ada Quill");
    EXPECT_EQ(after.copyright, "(c) 2026 Ada Quill");
    EXPECT_EQ(after.white, before.white);
    EXPECT_EQ(after.primaries, before.primaries);
    ExpectCameraMetadata(out, "1");
    EXPECT_EQ(ExifText(EmbeddedOf(out), "Exif.Image.DateTime"), "2026:05:01 10:20:30");
}

TEST_F(MetadataTest, TiffCompressionIsKeptOrChosen) {
    struct Case {
        uint16_t input;
        std::optional<TiffCompression> option;
        uint16_t expected;
    };
    // With no option the source's lossless compression is kept. A JPEG-compressed source is
    // written with Deflate. An explicit option always overrides the source.
    const Case cases[] = {
        {COMPRESSION_NONE, std::nullopt, COMPRESSION_NONE},
        {COMPRESSION_LZW, std::nullopt, COMPRESSION_LZW},
        {COMPRESSION_ADOBE_DEFLATE, std::nullopt, COMPRESSION_ADOBE_DEFLATE},
        {COMPRESSION_JPEG, std::nullopt, COMPRESSION_ADOBE_DEFLATE},  // never recompressed lossily
        {COMPRESSION_LZW, TiffCompression::None, COMPRESSION_NONE},
        {COMPRESSION_NONE, TiffCompression::Deflate, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const Case& c : cases) {
        // Each input compression gets its own file name, while the output is overwritten on every
        // case.
        const std::string in = scratch.file("in" + std::to_string(c.input) + ".tif");
        const std::string out = scratch.file("out.tif");
        MakeTaggedTiff(in, c.input);
        ImageWriteOptions options;
        options.compression = c.option;
        const ImageBuffer pixels = Carry(in, out, options);
        EXPECT_EQ(TagsOf(out).compression, c.expected) << c.input;
        EXPECT_TRUE(SameImage(pixels, ReadImage(out))) << c.input;
        EXPECT_EQ(TagsOf(out).icc, TestIccProfile()) << c.input;
    }
}

// Comparing original16 before and after shows that Deflate compression does not disturb the exact
// 16-bit file values carried through.
TEST_F(MetadataTest, CompressedSixteenBitTiffKeepsItsFileValues) {
    const std::string in = scratch.file("in.tif"), out = scratch.file("out.tif");
    MakeTaggedTiff(in, COMPRESSION_ADOBE_DEFLATE, 16);
    Carry(in, out);
    EXPECT_EQ(TagsOf(out).compression, COMPRESSION_ADOBE_DEFLATE);
    ImageFileExtras before, after;
    ReadImage(in, before);
    ReadImage(out, after);
    EXPECT_EQ(before.original16, after.original16);
}

TEST_F(MetadataTest, PngKeepsItsChunksAndCameraMetadata) {
    const std::string in = scratch.file("in.png"), out = scratch.file("out.png");
    MakeTaggedPng(in);
    const ImageBuffer pixels = Carry(in, out);
    EXPECT_TRUE(SameImage(pixels, ReadImage(out)));
    const PngChunks c = ChunksOf(out);
    EXPECT_EQ(c.icc, TestIccProfile(2));
    // 2835 pixels per metre is about 72 per inch (72 / 0.0254 ≈ 2834.6). The gamma checked below
    // is 1/2.2 ≈ 0.45455.
    EXPECT_EQ(c.xppm, 2835u);
    EXPECT_EQ(c.yppm, 2835u);
    EXPECT_EQ(c.unit, PNG_RESOLUTION_METER);
    EXPECT_NEAR(c.gamma, 0.45455, 1e-5);
    EXPECT_NEAR(c.whiteX, 0.3127, 1e-5);
    EXPECT_TRUE(HasText(c, "Author", "Ada Quill"));
    EXPECT_TRUE(HasText(c, "Title", "Hafen im M\xc3\xa4rz"));
    EXPECT_TRUE(c.exif);
    ExpectCameraMetadata(out, "1");
}

// The sample photograph carries one of the colour profiles libpng knows as
// an incorrect sRGB profile: it reads with a warning, and the writer must
// not refuse to write it back (it did: nothing was written).
TEST_F(MetadataTest, PngKeepsAProfileLibpngCallsIncorrect) {
    // The photograph's profile makes libpng warn on reading. The writer must still write it, and
    // the output's profile bytes must equal the input's.
    const std::string out = scratch.file("out.png");
    const ImageBuffer pixels = Carry(SamplePhotograph(), out);
    EXPECT_TRUE(SameImage(pixels, ReadImage(out)));
    const PngChunks in = ChunksOf(SamplePhotograph());
    ASSERT_FALSE(in.icc.empty());
    EXPECT_EQ(ChunksOf(out).icc, in.icc);
}

// Between formats, what the output can hold: profile, resolution, EXIF
// (with the orientation as a tag), XMP and IPTC.
TEST_F(MetadataTest, CarriedBetweenFormats) {
    struct Case {
        const char* in;
        const char* out;
        uint8_t iccSeed;
        const char* orientation;
    };
    // iccSeed names the profile each source fixture was made with. Only JPEG sources carry
    // orientation 6, and it must survive as an EXIF tag in every output format.
    const Case cases[] = {
        {"in.tif", "out.png", 1, "1"}, {"in.tif", "out.jpg", 1, "1"}, {"in.png", "out.tif", 2, "1"},
        {"in.png", "out.jpg", 2, "1"}, {"in.jpg", "out.jpg", 3, "6"}, {"in.jpg", "out.tif", 3, "6"},
        {"in.jpg", "out.png", 3, "6"},
    };
    MakeTaggedTiff(scratch.file("in.tif"), COMPRESSION_NONE);
    MakeTaggedPng(scratch.file("in.png"));
    MakeTaggedJpeg(scratch.file("in.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
        const std::string out = scratch.file(c.out);
        // out.jpg is reused by several cases. Removing it first ensures a failed write cannot pass
        // by leaving an earlier case's file.
        std::filesystem::remove(out);
        const ImageBuffer pixels = Carry(scratch.file(c.in), out);
        EXPECT_EQ(EmbeddedOf(out).icc, TestIccProfile(c.iccSeed));
        ExpectCameraMetadata(out, c.orientation);
        ImageFileExtras back;
        const ImageBuffer read = ReadImage(out, back);
        // Every output format in these cases must carry a resolution after the round trip.
        ASSERT_TRUE(back.metadata.resolution.has_value());
        EXPECT_EQ(read.width, pixels.width);
        // The layout of a TIFF source stays out of another file's EXIF.
        EXPECT_EQ(ExifText(EmbeddedOf(out), "Exif.Image.StripOffsets") == "(none)" ||
                      std::string(c.out) == "out.tif",
                  true);
    }
}

// Stripping must drop the profile, the artist tag, EXIF, XMP and IPTC, while still writing the LZW
// compression the source used.
TEST_F(MetadataTest, StripWritesNoneButKeepsCompression) {
    const std::string in = scratch.file("in.tif"), out = scratch.file("out.tif");
    MakeTaggedTiff(in, COMPRESSION_LZW);
    Carry(in, out, {}, true);
    const TiffTags tags = TagsOf(out);
    EXPECT_EQ(tags.compression, COMPRESSION_LZW);
    EXPECT_TRUE(tags.icc.empty());
    EXPECT_TRUE(tags.artist.empty());
    const Embedded e = EmbeddedOf(out);
    EXPECT_EQ(ExifText(e, "Exif.Photo.ExposureTime"), "(none)");
    EXPECT_TRUE(e.xmp.empty());
    EXPECT_TRUE(e.iptc.empty());
}

}  // namespace

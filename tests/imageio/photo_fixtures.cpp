/*
 * Builds image files for the tests with libtiff, libpng and libjpeg, then adds EXIF, IPTC and XMP
 * through Exiv2. The tagged TIFF, PNG and JPEG makers write pixels and an in-memory ICC profile,
 * close the file, then hand the path to AddCameraMetadata, so each writer must finish before Exiv2
 * reopens the file. The broken-TIFF makers write a valid file, close it, then overwrite fields of
 * its first directory with PatchEntry. Any failing step throws std::runtime_error through Require.
 */
#include "photo_fixtures.h"

#include <cstring>
#include <stdexcept>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "imageio_fixture.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace imageio_test {

namespace {

// Prefixes "fixture: " so a failure in file setup is told apart from a failure in the code under
// test.
void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("fixture: ") + what);
}

// Writes big-endian, the byte order ICC profiles use: 0x02100000 becomes 02 10 00 00. The caller
// must already have sized b past at + 3.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A complete XMP packet with a single dc:creator entry, stored verbatim by AddCameraMetadata.
const char kXmpPacket[] =
    "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:creator><rdf:Seq><rdf:li>Ada Quill</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Patches the first value (or, with count, the count) of an IFD0 entry of
// a little-endian classic TIFF.
void PatchEntry(const std::string& path, uint16_t tag, uint32_t value, bool count) {
    // Classic TIFF keeps the offset of IFD0 at byte 4, an entry count there, then 12-byte entries
    // of tag (2), type (2), count (4) and value or offset (4). A count patch therefore writes at
    // entry byte 4, otherwise at byte 8. Every entry with the tag is patched, and none if it is
    // absent.
    std::vector<uint8_t> b = ReadBytes(path);
    uint32_t ifd = 0;
    std::memcpy(&ifd, &b[4], 4);
    uint16_t entries = 0;
    std::memcpy(&entries, &b[ifd], 2);
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t* e = &b[ifd + 2 + 12u * i];
        uint16_t t = 0;
        std::memcpy(&t, e, 2);
        if (t == tag) std::memcpy(e + (count ? 4 : 8), &value, 4);
    }
    WriteBytes(path, b);
}

// Closing in the destructor writes out the directory, so makers end its scope before they reread,
// patch or reopen the file.
struct TiffOut {
    TIFF* tif;
    explicit TiffOut(const std::string& path) : tif(TIFFOpen(path.c_str(), "w")) { Require(tif, "TIFFOpen"); }
    ~TiffOut() { TIFFClose(tif); }
};

// Sets contiguous interleaved samples; a caller may set a different planar configuration
// afterwards, as MakeShortPlanarTiff does.
void BasicFields(TIFF* t, uint32_t w, uint32_t h, uint16_t spp, uint16_t bits, uint16_t photometric) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

}  // namespace

std::vector<uint8_t> TestIccProfile(uint8_t seed) {
    const std::string copyright =
        "Test profile " + std::to_string(seed) + ": made for the image file tests, 0123456789 abcdefghijklmnopqrstuvwxyz";
    const uint32_t textBytes = uint32_t(8 + copyright.size() + 1);
    const uint32_t size = 156 + 20 + ((textBytes + 3) & ~3u);
    std::vector<uint8_t> p(size, 0);
    Put32(p, 0, size);
    Put32(p, 8, 0x02100000);
    // The device class, colour space and connection space signatures fill bytes 12 to 23 in one
    // copy.
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    p[24] = 0x07;  // 2026
    p[25] = 0xea;
    // The month and day go in the low bytes of their big-endian 16-bit fields.
    p[27] = 1;
    p[29] = 1;
    // The profile signature that marks the bytes as an ICC profile.
    std::memcpy(&p[36], "acsp", 4);
    Put32(p, 68, 0x0000F6D6);  // D50
    Put32(p, 72, 0x00010000);
    Put32(p, 76, 0x0000D32D);
    // Two tags: the media white point and a copyright text (which also
    // makes the compressed profile longer than the shortest chunk libpng
    // accepts).
    Put32(p, 128, 2);
    // Each tag entry holds a signature, an offset from the profile start and a size, matching the
    // data written at 156 and 176.
    std::memcpy(&p[132], "wtpt", 4);
    Put32(p, 136, 156);
    Put32(p, 140, 20);
    std::memcpy(&p[144], "cprt", 4);
    Put32(p, 148, 176);
    Put32(p, 152, textBytes);
    // XYZ type data: a signature, four reserved zero bytes, then three s15Fixed16 values from byte
    // 164.
    std::memcpy(&p[156], "XYZ ", 4);
    Put32(p, 164, 0x0000F351);
    Put32(p, 168, 0x00010000);
    Put32(p, 172, 0x000116CC);
    std::memcpy(&p[176], "text", 4);
    // The string starts after the type signature and four reserved bytes. Its terminating zero and
    // padding come from the zero-filled vector.
    std::memcpy(&p[184], copyright.data(), copyright.size());
    return p;
}

// Reads the existing metadata first so what the writer stored is kept. Exposure is stored as the
// rational 1/250 and the f-number as 28/10. writeXmpFromPacket(true) makes Exiv2 write the packet
// as given instead of regenerating it from parsed XMP data.
void AddCameraMetadata(const std::string& path, uint16_t orientation) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Quillcam";
    exif["Exif.Image.Model"] = "Q-1";
    exif["Exif.Image.Orientation"] = orientation;
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:05:01 10:20:30";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    image->iptcData()["Iptc.Application2.Keywords"] = "harbour";
    image->setXmpPacket(kXmpPacket);
    image->writeXmpFromPacket(true);
    image->writeMetadata();
}

// For LZW and Deflate it adds the horizontal predictor, and JPEG gets 8 rows per strip. 16-bit
// host samples (0 to 32768) are stretched to the file's 0 to 65535: 16384 becomes 32768, 16385
// becomes 32769 and 32768 becomes 65535. The inner scope closes the TIFF before Exiv2 rewrites it.
void MakeTaggedTiff(const std::string& path, uint16_t compression, int depth) {
    const qhost::ImageBuffer image = PatternImage(40, 24, depth, qhost::ColorModel::RGB, 0, 7);
    {
        TiffOut out(path);
        TIFF* t = out.tif;
        BasicFields(t, 40, 24, 3, uint16_t(depth), PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8u);
        const std::vector<uint8_t> icc = TestIccProfile();
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_ARTIST, "Ada Quill");
        TIFFSetField(t, TIFFTAG_COPYRIGHT, "(c) 2026 Ada Quill");
        TIFFSetField(t, TIFFTAG_DATETIME, "2026:05:01 10:20:30");
        float white[2] = {0.3127f, 0.329f};
        float primaries[6] = {0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f};
        TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
        TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
        std::vector<uint8_t> row(image.rowBytes());
        for (int32_t y = 0; y < image.height; ++y) {
            std::memcpy(row.data(), image.row(y), row.size());
            if (depth == 16)
                for (size_t i = 0; i < row.size() / 2; ++i) {
                    uint16_t v = 0;
                    std::memcpy(&v, &row[2 * i], 2);
                    v = uint16_t(v * 2 - (v > 16384 ? 1 : 0));
                    std::memcpy(&row[2 * i], &v, 2);
                }
            // TIFFWriteScanline returns 1 on success, -1 on failure.
            Require(TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1, "TIFFWriteScanline");
        }
    }
    AddCameraMetadata(path);
}

// libpng reports errors by longjmp to the setjmp point, which turns them into an exception. The
// info chunks must be set before png_write_info, the rows follow, and png_write_end finishes the
// file before it is closed and handed to Exiv2.
void MakeTaggedPng(const std::string& path) {
    const qhost::ImageBuffer image = PatternImage(40, 24, 8, qhost::ColorModel::RGB, 0, 9);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file, "fopen");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("fixture: libpng");
    png_init_io(png, file);
    png_set_IHDR(png, info, 40, 24, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const std::vector<uint8_t> icc = TestIccProfile(2);
    png_set_iCCP(png, info, "display", 0, icc.data(), png_uint_32(icc.size()));
    // 2835 dots per metre is about 72 dpi (2835 * 0.0254 = 72.009).
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    png_set_gAMA(png, info, 0.45455);
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
    png_text text[2] = {};
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Author");
    text[0].text = const_cast<char*>("Ada Quill");
    // An iTXt chunk with a language tag and a translated keyword, whose text holds non-ASCII UTF-8
    // bytes that a plain tEXt chunk could not carry.
    text[1].compression = PNG_ITXT_COMPRESSION_NONE;
    text[1].key = const_cast<char*>("Title");
    text[1].text = const_cast<char*>("Hafen im M\xc3\xa4rz");
    text[1].lang = const_cast<char*>("de");
    text[1].lang_key = const_cast<char*>("Titel");
    png_set_text(png, info, text, 2);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    AddCameraMetadata(path);
}

// 8-bit RGB at quality 85 with a 72 dpi JFIF density. The ICC profile is written after
// jpeg_start_compress and before the first scanline, as libjpeg requires. Orientation 6 is stored
// in EXIF.
void MakeTaggedJpeg(const std::string& path) {
    const qhost::ImageBuffer image = PatternImage(48, 32, 8, qhost::ColorModel::RGB, 0, 11);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file, "fopen");
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = 48;
    c.image_height = 32;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    c.density_unit = 1;
    c.X_density = 72;
    c.Y_density = 72;
    jpeg_start_compress(&c, TRUE);
    const std::vector<uint8_t> icc = TestIccProfile(3);
    jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    // next_scanline advances by one for each row jpeg_write_scanlines accepts.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(int32_t(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
    AddCameraMetadata(path, 6);
}

// TIFFWriteDirectory starts a new empty directory, so every field is set again for each of the two
// uniform 16 x 8 grey pages. PAGENUMBER holds the page index and a total of 2.
void MakeTwoPageTiff(const std::string& path) {
    TiffOut out(path);
    std::vector<uint8_t> row(16, 100);
    for (int page = 0; page < 2; ++page) {
        BasicFields(out.tif, 16, 8, 1, 8, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out.tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(out.tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(2));
        for (uint32_t y = 0; y < 8; ++y) TIFFWriteScanline(out.tif, row.data(), y, 0);
        Require(TIFFWriteDirectory(out.tif), "TIFFWriteDirectory");
    }
}

// Writes all 64 rows as one strip, closes the file, then patches RowsPerStrip to 1. The header
// then implies 64 strips while only one strip offset and byte count exist.
void MakeStripCountMismatchTiff(const std::string& path) {
    {
        TiffOut out(path);
        BasicFields(out.tif, 8, 64, 1, 8, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out.tif, TIFFTAG_ROWSPERSTRIP, 64u);
        std::vector<uint8_t> pixels(8 * 64, 200);
        Require(TIFFWriteEncodedStrip(out.tif, 0, pixels.data(), tmsize_t(pixels.size())) > 0, "strip");
    }
    PatchEntry(path, TIFFTAG_ROWSPERSTRIP, 1, false);
}

// Separate planes put one 64-byte strip per channel, three in all. Patching the counts of
// StripOffsets and StripByteCounts to 2 leaves the arrays one entry short of the planes.
void MakeShortPlanarTiff(const std::string& path) {
    {
        TiffOut out(path);
        BasicFields(out.tif, 8, 8, 3, 8, PHOTOMETRIC_RGB);
        TIFFSetField(out.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        TIFFSetField(out.tif, TIFFTAG_ROWSPERSTRIP, 8u);
        std::vector<uint8_t> plane(64, 90);
        for (uint32_t s = 0; s < 3; ++s)
            Require(TIFFWriteEncodedStrip(out.tif, s, plane.data(), 64) > 0, "strip");
    }
    PatchEntry(path, TIFFTAG_STRIPOFFSETS, 2, true);
    PatchEntry(path, TIFFTAG_STRIPBYTECOUNTS, 2, true);
}

// samples holds width * height * 3 values, row after row, and is written as given, without the
// rescaling MakeTaggedTiff applies.
void MakeTiff16(const std::string& path, int32_t width, int32_t height, const std::vector<uint16_t>& samples) {
    TiffOut out(path);
    BasicFields(out.tif, uint32_t(width), uint32_t(height), 3, 16, PHOTOMETRIC_RGB);
    const size_t rowSamples = size_t(width) * 3;
    std::vector<uint16_t> row(rowSamples);
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), samples.data() + size_t(y) * rowSamples, rowSamples * 2);
        Require(TIFFWriteScanline(out.tif, row.data(), uint32_t(y), 0) == 1, "TIFFWriteScanline");
    }
}

}  // namespace imageio_test

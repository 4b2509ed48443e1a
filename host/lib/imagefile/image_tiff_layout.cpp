/*
 * Turns the first directory of an open TIFF into a TiffLayout and metadata before any image data
 * is read. ReadLayout maps the photometric interpretation to a host colour model and refuses any
 * sample format, planar configuration or sample count the host cannot hold. CheckChunks and
 * ChunkFailure compare each strip or tile's offset and byte count with the file's size, so a cut
 * file is reported as truncated rather than as a decoding error. FirstDirectoryOffset parses the
 * header by hand, and the unnamed-namespace helpers only build the wording of error messages.
 */
#include "imagefile/image_tiff_layout.h"

#include <algorithm>
#include <array>

#include "imagefile/image_error.h"

namespace qhost {

namespace {

// Only values that ReadLayout refuses reach this; the ones it accepts are handled before its
// default case. Any other value is shown as its number.
std::string PhotometricName(uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE: return "MinIsWhite";
        case PHOTOMETRIC_PALETTE: return "Palette";
        case PHOTOMETRIC_MASK: return "Mask";
        case PHOTOMETRIC_YCBCR: return "YCbCr";
        case PHOTOMETRIC_ITULAB: return "ITULab";
        case PHOTOMETRIC_LOGL: return "LogL";
        case PHOTOMETRIC_LOGLUV: return "LogLuv";
        case PHOTOMETRIC_CFA: return "CFA";
        default: return std::to_string(photometric);
    }
}

// RGB takes "an"; every other model takes "a".
std::string ModelWithArticle(ColorModel model) {
    return std::string(model == ColorModel::RGB ? "an " : "a ") + ColorModelName(model);
}

// For example, 32 bits with SAMPLEFORMAT_INT gives "32-bit signed integer".
std::string SampleDescription(uint16_t bits, uint16_t format) {
    std::string kind;
    switch (format) {
        case SAMPLEFORMAT_UINT: kind = "unsigned integer"; break;
        case SAMPLEFORMAT_INT: kind = "signed integer"; break;
        case SAMPLEFORMAT_IEEEFP: kind = "floating point"; break;
        case SAMPLEFORMAT_VOID: kind = "untyped"; break;
        default: kind = "sample format " + std::to_string(format); break;
    }
    return std::to_string(bits) + "-bit " + kind;
}

}  // namespace

TiffLayout ReadLayout(TIFF* tif, const std::string& path) {
    TiffLayout layout;
    // Width and height have no default, so a directory without them is refused.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height))
        throw ImageFileError::Problem(path, "TIFF image has no size");
    // Missing tags take libtiff's defaults; the initial values in TiffLayout stand only where
    // libtiff has no default.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.compression);
    // Photometric has no default, so it must be present.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        throw ImageFileError::Problem(path, "TIFF image has no photometric interpretation");

    switch (layout.photometric) {
        case PHOTOMETRIC_MINISBLACK: layout.model = ColorModel::Grey; break;
        case PHOTOMETRIC_RGB: layout.model = ColorModel::RGB; break;
        // Only CIELab stores a* and b* as two's complement; ICCLab already stores them offset, so
        // signedAB stays false.
        case PHOTOMETRIC_CIELAB: layout.model = ColorModel::Lab; layout.signedAB = true; break;
        case PHOTOMETRIC_ICCLAB: layout.model = ColorModel::Lab; break;
        case PHOTOMETRIC_SEPARATED: {
            // A missing InkSet counts as CMYK, and a missing NumberOfInks leaves 4; either one
            // present and different is refused.
            uint16_t inkSet = INKSET_CMYK;
            TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
            uint16_t inks = 4;
            if (inkSet != INKSET_CMYK || (TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks) && inks != 4))
                throw ImageFileError::Problem(path, "unsupported separated image (only CMYK with 4 inks)");
            layout.model = ColorModel::CMYK;
            break;
        }
        default:
            throw ImageFileError::Problem(path, "unsupported photometric interpretation " +
                                                    PhotometricName(layout.photometric));
    }

    const uint16_t bits = layout.bitsPerSample;
    const uint16_t format = layout.sampleFormat;
    // Signed integers pass only for CIELab, whose a* and b* are signed. Floats pass only at 32
    // bits outside Lab. For example, 16-bit signed RGB is refused as "unsupported 16-bit signed
    // integer samples in an RGB image".
    const bool integer = (bits == 8 || bits == 16) &&
                         (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID ||
                          (format == SAMPLEFORMAT_INT && layout.signedAB));
    const bool floating = bits == 32 && format == SAMPLEFORMAT_IEEEFP && layout.model != ColorModel::Lab;
    if (!integer && !floating)
        throw ImageFileError::Problem(path, "unsupported " + SampleDescription(bits, format) +
                                                " samples in " + ModelWithArticle(layout.model) +
                                                " image");
    if (layout.planar != PLANARCONFIG_CONTIG && layout.planar != PLANARCONFIG_SEPARATE)
        throw ImageFileError::Problem(path, "unsupported planar configuration " +
                                                std::to_string(layout.planar));
    // Samples beyond the colour channels become alpha channels; fewer than the colour channels
    // (e.g. 2 for RGB) cannot be held.
    if (layout.samplesPerPixel < ColorChannelsOf(layout.model))
        throw ImageFileError::Problem(path, std::to_string(layout.samplesPerPixel) +
                                                " samples per pixel are too few for " +
                                                ModelWithArticle(layout.model) + " image");
    return layout;
}

[[noreturn]] void ChunkFailure(TIFF* tif, const TiffSession& session, const std::string& path,
                               uint32_t chunk, int64_t fileSize) {
    // A negative fileSize means the size is unknown, and the failure is then always a decoding
    // error. Comparing count with fileSize minus offset avoids overflowing offset plus count.
    const uint64_t offset = TIFFGetStrileOffset(tif, chunk);
    const uint64_t count = TIFFGetStrileByteCount(tif, chunk);
    if (fileSize >= 0 && (offset > uint64_t(fileSize) || count > uint64_t(fileSize) - offset))
        throw ImageFileError::Truncated(path);
    throw session.Failure("cannot decode image data");
}

uint64_t LargestTileSide(uint32_t imageSide) {
    // For example, a side of 100 rounds to 112 and is raised to 1024; a side of 3000 rounds to
    // 3008.
    return std::max<uint64_t>((uint64_t(imageSide) + 15) / 16 * 16, 1024);
}

uint64_t FirstDirectoryOffset(std::FILE* file) {
    // Zero-filled, so a short read leaves no stale bytes. Byte 0 'I' means little-endian;
    // otherwise the file is taken as big-endian.
    uint8_t header[16] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    if (got < 8) return 0;
    const bool little = header[0] == 'I';
    // The version 43 sits in byte 2 or byte 3 depending on byte order. BigTIFF holds an 8-byte
    // offset at byte 8; classic TIFF holds a 4-byte offset at byte 4.
    const bool big = header[2] == 43 || header[3] == 43;  // BigTIFF
    const size_t at = big ? 8 : 4;
    const size_t length = big ? 8 : 4;
    if (got < at + length) return 0;
    uint64_t offset = 0;
    // Builds the value from the most significant byte down. For example, the little-endian classic
    // bytes 08 00 00 00 at byte 4 give 8.
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = header[at + (little ? length - 1 - i : i)];
        offset = (offset << 8) | byte;
    }
    return offset;
}

void CheckChunks(TIFF* tif, const std::string& path, int64_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const char* kind = tiled ? "tile" : "strip";
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        // An offset below 8 would point into the header itself. The index in the message counts
        // from 1.
        if (count == 0 || offset < 8)
            throw ImageFileError::Problem(
                path, "malformed TIFF: " + std::string(kind) + " " + std::to_string(i + 1) + " of " +
                          std::to_string(chunks) + " has no data (too few " + kind + " offsets or counts)");
        if (fileSize >= 0 && (offset > uint64_t(fileSize) || count > uint64_t(fileSize) - offset))
            throw ImageFileError::Truncated(path);
    }
}

void ReadTiffMetadata(TIFF* tif, const TiffLayout& layout, ImageMetadata& metadata) {
    uint32_t iccBytes = 0;
    void* icc = nullptr;
    // The profile is copied into metadata only when libtiff gives a non-null pointer and a
    // non-zero length.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccBytes, &icc) && icc != nullptr && iccBytes > 0)
        metadata.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccBytes);
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    // Resolution is kept only when both values are positive. Any unit other than none or
    // centimetre stays inch.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) &&
        x > 0 && y > 0) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        ImageResolution resolution{x, y, ResolutionUnit::Inch};
        if (unit == RESUNIT_NONE) resolution.unit = ResolutionUnit::None;
        if (unit == RESUNIT_CENTIMETER) resolution.unit = ResolutionUnit::Centimetre;
        metadata.resolution = resolution;
    }
    float* white = nullptr;
    float* primaries = nullptr;
    // Both the white point (2 values) and the primaries (6 values) must be present.
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white != nullptr &&
        TIFFGetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, &primaries) && primaries != nullptr) {
        metadata.chromaticities = std::array<double, 8>{white[0],     white[1],     primaries[0],
                                                        primaries[1], primaries[2], primaries[3],
                                                        primaries[4], primaries[5]};
    }
    switch (layout.compression) {
        case COMPRESSION_NONE: metadata.tiffCompression = TiffCompression::None; break;
        case COMPRESSION_LZW: metadata.tiffCompression = TiffCompression::LZW; break;
        // The writer offers only none, LZW or Deflate, so every other scheme of the input maps to
        // Deflate.
        default: metadata.tiffCompression = TiffCompression::Deflate; break;  // JPEG and others too
    }
    uint16_t predictor = PREDICTOR_NONE;
    // The predictor is read only for LZW and Deflate; for other compressions it stays
    // PREDICTOR_NONE.
    if (layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE ||
        layout.compression == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    metadata.tiffPredictor = predictor;
}

}  // namespace qhost

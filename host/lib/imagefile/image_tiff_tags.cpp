/*
 * Turns the host's image shape, write options and metadata into libtiff tag values for a file
 * being written. EncodingFor picks compression and predictor, and its result is what
 * SetImageFields writes along with the layout; PhotometricOf maps the colour model for that call.
 * SetMetadataFields writes the input's profile, resolution and chromaticities. Both setters stop
 * at the first tag libtiff refuses and report it as false.
 */
#include "imagefile/image_tiff_tags.h"

#include <array>
#include <vector>

namespace qhost {

// Any model the switch does not name falls back to minimum-is-black grey.
uint16_t PhotometricOf(ColorModel model) {
    switch (model) {
        case ColorModel::Grey: return PHOTOMETRIC_MINISBLACK;
        case ColorModel::RGB: return PHOTOMETRIC_RGB;
        case ColorModel::CMYK: return PHOTOMETRIC_SEPARATED;
        case ColorModel::Lab: return PHOTOMETRIC_CIELAB;
    }
    return PHOTOMETRIC_MINISBLACK;
}

// An explicit option wins over the input's stored compression. With neither, the default
// uncompressed encoding is returned before any predictor is chosen, so its predictor stays none.
TiffEncoding EncodingFor(const ImageShape& image, const ImageWriteOptions& options) {
    const ImageMetadata* metadata = options.metadata;
    std::optional<TiffCompression> chosen = options.compression;
    if (!chosen && metadata != nullptr) chosen = metadata->tiffCompression;
    TiffEncoding encoding;
    switch (chosen.value_or(TiffCompression::None)) {
        case TiffCompression::None: return encoding;
        case TiffCompression::LZW: encoding.compression = COMPRESSION_LZW; break;
        case TiffCompression::Deflate: encoding.compression = COMPRESSION_ADOBE_DEFLATE; break;
    }
    // Example: a 16-bit LZW image whose input carried the floating-point predictor gets
    // horizontal, because that predictor is kept only for 32-bit samples. A 32-bit image whose
    // input had no predictor gets the floating-point one.
    const uint16_t usual = image.depth == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
    // Without metadata the input predictor counts as none, which never suits, so the usual
    // predictor is used.
    const uint16_t input = metadata != nullptr ? metadata->tiffPredictor : PREDICTOR_NONE;
    const bool inputSuits = input == PREDICTOR_HORIZONTAL || (input == PREDICTOR_FLOATINGPOINT && image.depth == 32);
    encoding.predictor = inputSuits ? input : usual;
    return encoding;
}

// Each tag is set only while every earlier one succeeded, because && short-circuits. Absent fields
// are skipped and leave ok true, so empty metadata writes nothing and returns true.
bool SetMetadataFields(TIFF* tif, const ImageMetadata& metadata) {
    bool ok = true;
    if (!metadata.iccProfile.empty())
        ok = ok && TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(metadata.iccProfile.size()),
                                metadata.iccProfile.data());
    if (metadata.resolution) {
        const ImageResolution& r = *metadata.resolution;
        // Any unit other than None and Centimetre is written as inches.
        const uint16_t unit = r.unit == ResolutionUnit::None         ? RESUNIT_NONE
                              : r.unit == ResolutionUnit::Centimetre ? RESUNIT_CENTIMETER
                                                                     : RESUNIT_INCH;
        ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(r.x)) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(r.y)) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    if (metadata.chromaticities) {
        // Indices 0–1 are written as the white point and 2–7 as the three primaries, each
        // converted to the float arrays the two tags are given.
        const std::array<double, 8>& c = *metadata.chromaticities;
        float white[2] = {float(c[0]), float(c[1])};
        float primaries[6] = {float(c[2]), float(c[3]), float(c[4]), float(c[5]), float(c[6]), float(c[7])};
        ok = ok && TIFFSetField(tif, TIFFTAG_WHITEPOINT, white) &&
             TIFFSetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
    }
    return ok;
}

// The chain stops at the first refusal. The sample format follows depth: 32 bits is IEEE float,
// and any other depth is unsigned integer. Rows per strip is set last, after the layout,
// compression and predictor.
bool SetImageFields(TIFF* tif, const ImageShape& image, uint32_t rowsPerStrip, const TiffEncoding& encoding) {
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.channels())) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(image.depth)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT,
                           uint16_t(image.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT)) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PhotometricOf(image.model)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, encoding.compression) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // Uncompressed encodings carry no predictor, so the tag is left unset for them.
    if (ok && encoding.predictor != PREDICTOR_NONE)
        ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, encoding.predictor);
    if (ok && image.model == ColorModel::CMYK)
        ok = TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    if (ok && image.alphaChannels > 0) {
        // One entry per alpha channel, each declared unassociated: a shape with two alpha channels
        // writes two EXTRASAMPLE_UNASSALPHA entries.
        const std::vector<uint16_t> kinds(size_t(image.alphaChannels), uint16_t(EXTRASAMPLE_UNASSALPHA));
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(kinds.size()), kinds.data());
    }
    return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

}  // namespace qhost

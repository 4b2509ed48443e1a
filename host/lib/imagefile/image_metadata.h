// What an image file carries besides its pixels, kept so that the file
// written after filtering carries it too: the colour profile, the
// resolution, EXIF, XMP and IPTC metadata, the chromaticities, PNG text
// chunks and rendering hints, and how the file was compressed.
//
// Each reader fills what its format holds; each writer writes what its
// format can hold and leaves the rest out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qhost {

enum class ResolutionUnit { None, Inch, Centimetre };

struct ImageResolution {
    double x = 0;
    double y = 0;
    ResolutionUnit unit = ResolutionUnit::Inch;
    bool operator==(const ImageResolution& o) const { return x == o.x && y == o.y && unit == o.unit; }
};

// Compression of the image data in a TIFF file (the ones this host writes;
// a file compressed otherwise is written with Deflate).
enum class TiffCompression { None, LZW, Deflate };

struct ImageMetadata {
    std::vector<uint8_t> iccProfile;
    std::optional<ImageResolution> resolution;
    // EXIF as a TIFF-structured block (what a JPEG's APP1 segment holds after
    // "Exif\0\0" and a PNG's eXIf chunk holds), without the tags that describe
    // the layout of the file it came from, its thumbnail or the other blocks
    // below.
    std::vector<uint8_t> exif;
    std::string xmp;             // the XMP packet
    std::vector<uint8_t> iptc;   // IPTC-IIM datasets
    // White point and primaries as CIE x, y: white, red, green, blue.
    std::optional<std::array<double, 8>> chromaticities;
    // PNG only.
    std::optional<double> gamma;         // gAMA, the file gamma (e.g. 0.45455)
    std::optional<int> srgbIntent;       // sRGB chunk's rendering intent
    struct Text {
        std::string keyword;
        std::string text;
        bool compressed = false;
        bool international = false;  // iTXt (UTF-8)
        std::string language;
        std::string translatedKeyword;
    };
    std::vector<Text> pngText;
    // How the input was compressed: the TIFF output keeps it.
    std::optional<TiffCompression> tiffCompression;
    uint16_t tiffPredictor = 1;  // 1 none, 2 horizontal, 3 floating point
    // The input's JPEG quality where it could be estimated (1 to 100).
    std::optional<int> jpegQuality;

    bool carriesExifXmpOrIptc() const { return !exif.empty() || !xmp.empty() || !iptc.empty(); }
    // What a file carries of its own: everything but the compression.
    void StripDescriptive() {
        const auto compression = tiffCompression;
        const auto predictor = tiffPredictor;
        const auto quality = jpegQuality;
        *this = ImageMetadata();
        tiffCompression = compression;
        tiffPredictor = predictor;
        jpegQuality = quality;
    }
};

// What reading a file gives besides the image: its metadata and, for 16-bit
// images, the file's own samples (0..65535, in the image's sample order),
// so that samples the filter leaves unchanged are written back exactly.
struct ImageFileExtras {
    ImageMetadata metadata;
    std::vector<uint16_t> original16;
};

// What a writer is told besides the image.
struct ImageWriteOptions {
    const ImageMetadata* metadata = nullptr;       // nothing carried when null
    const std::vector<uint16_t>* original16 = nullptr;
    std::optional<TiffCompression> compression;    // overrides the input's
    std::optional<int> jpegQuality;                // overrides the input's
    // Told of metadata the output format cannot hold in the size it has
    // (called on the writing thread).
    std::function<void(const std::string&)> leftOut;
};

}  // namespace qhost

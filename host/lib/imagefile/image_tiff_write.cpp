// Writing TIFF files: contiguous strips of about 256 KiB, uncompressed or
// compressed. Uncompressed samples the file stores as the host holds them
// are written straight from the image; the others are converted into a
// buffer first (libtiff's encoders work on their input in place).
#if defined(__linux__)
#include <fcntl.h>
#endif

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_embedded_metadata.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_tiff.h"
#include "imagefile/image_tiff_session.h"

namespace qhost {

namespace {

// Images near the 4 GiB offset limit of classic TIFF are written as BigTIFF.
constexpr uint64_t kBigTiffThreshold = uint64_t(0xF0000000);
// The size a strip is made up to, in whole rows (at least one).
constexpr size_t kStripBytes = size_t(256) << 10;

uint32_t RowsPerStrip(const ImageBuffer& image) {
    const size_t rows = kStripBytes / image.rowBytes();
    return uint32_t(std::clamp<size_t>(rows, 1, size_t(image.height)));
}

uint16_t PhotometricOf(ColorModel model) {
    switch (model) {
        case ColorModel::Grey: return PHOTOMETRIC_MINISBLACK;
        case ColorModel::RGB: return PHOTOMETRIC_RGB;
        case ColorModel::CMYK: return PHOTOMETRIC_SEPARATED;
        case ColorModel::Lab: return PHOTOMETRIC_CIELAB;
    }
    return PHOTOMETRIC_MINISBLACK;
}

struct TiffEncoding {
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
};

// The options' compression, else the input's, else none; compressed data
// with the input's predictor where it suits the samples, else the usual one
// for them.
TiffEncoding EncodingFor(const ImageBuffer& image, const ImageWriteOptions& options) {
    const ImageMetadata* metadata = options.metadata;
    std::optional<TiffCompression> chosen = options.compression;
    if (!chosen && metadata != nullptr) chosen = metadata->tiffCompression;
    TiffEncoding encoding;
    switch (chosen.value_or(TiffCompression::None)) {
        case TiffCompression::None: return encoding;
        case TiffCompression::LZW: encoding.compression = COMPRESSION_LZW; break;
        case TiffCompression::Deflate: encoding.compression = COMPRESSION_ADOBE_DEFLATE; break;
    }
    const uint16_t usual = image.depth == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
    const uint16_t input = metadata != nullptr ? metadata->tiffPredictor : PREDICTOR_NONE;
    const bool inputSuits = input == PREDICTOR_HORIZONTAL || (input == PREDICTOR_FLOATINGPOINT && image.depth == 32);
    encoding.predictor = inputSuits ? input : usual;
    return encoding;
}

// The colour profile, resolution and chromaticities the input carried.
bool SetMetadataFields(TIFF* tif, const ImageMetadata& metadata) {
    bool ok = true;
    if (!metadata.iccProfile.empty())
        ok = ok && TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(metadata.iccProfile.size()),
                                metadata.iccProfile.data());
    if (metadata.resolution) {
        const ImageResolution& r = *metadata.resolution;
        const uint16_t unit = r.unit == ResolutionUnit::None         ? RESUNIT_NONE
                              : r.unit == ResolutionUnit::Centimetre ? RESUNIT_CENTIMETER
                                                                     : RESUNIT_INCH;
        ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(r.x)) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(r.y)) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    if (metadata.chromaticities) {
        const std::array<double, 8>& c = *metadata.chromaticities;
        float white[2] = {float(c[0]), float(c[1])};
        float primaries[6] = {float(c[2]), float(c[3]), float(c[4]), float(c[5]), float(c[6]), float(c[7])};
        ok = ok && TIFFSetField(tif, TIFFTAG_WHITEPOINT, white) &&
             TIFFSetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
    }
    return ok;
}

bool SetFields(TIFF* tif, const ImageBuffer& image, uint32_t rowsPerStrip, const TiffEncoding& encoding) {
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
    if (ok && encoding.predictor != PREDICTOR_NONE)
        ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, encoding.predictor);
    if (ok && image.model == ColorModel::CMYK)
        ok = TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    if (ok && image.alphaChannels > 0) {
        const std::vector<uint16_t> kinds(size_t(image.alphaChannels), uint16_t(EXTRASAMPLE_UNASSALPHA));
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(kinds.size()), kinds.data());
    }
    return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

// The file is made durable before it takes the target's name, and the
// system writes a large file out faster while it is still being written
// than all at once at the end: every few megabytes the writing out of
// what is written so far is started, without waiting for it.
constexpr uint64_t kWritebackBytes = uint64_t(8) << 20;

void StartWriteback(int fd) {
#if defined(__linux__)
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

// Strips converted as one piece of work.
constexpr uint64_t kStripsPerGroup = 16;

// Runs convert(y, into) on another thread, or here when no thread is to
// be had.
template <typename Convert>
std::future<void> ConvertAhead(const Convert& convert, uint32_t y, std::vector<uint8_t>* into) {
    try {
        return std::async(std::launch::async, convert, y, into);
    } catch (const std::system_error&) {
        convert(y, into);
        return {};
    }
}

// Whether the file stores the samples exactly as the host holds them.
bool SamplesAsHeld(const ImageBuffer& image) {
    return image.depth == 32 || (image.depth == 8 && image.model != ColorModel::Lab);
}

// Rows of host samples in the file's representation; 16-bit samples the
// filter left as they were read take their original file values.
void ToFileRows(const ImageBuffer& image, int32_t y, uint32_t rows, std::vector<uint8_t>& out,
                const std::vector<uint16_t>* original16) {
    const size_t samples = size_t(image.width) * size_t(image.channels()) * rows;
    const size_t channels = size_t(image.channels());
    const bool lab = image.model == ColorModel::Lab;
    if (image.depth == 16) {
        const auto* from = reinterpret_cast<const uint16_t*>(image.row(y));
        auto* to = reinterpret_cast<uint16_t*>(out.data());
        if (original16 != nullptr)
            FileFromHost16Restoring(from, original16->data() + size_t(y) * size_t(image.width) * channels,
                                    to, samples);
        else
            FileFromHost16Copy(from, to, samples);
        if (lab) {
            for (size_t i = 0; i < samples; i += channels) {
                to[i + 1] ^= 0x8000;
                to[i + 2] ^= 0x8000;
            }
        }
        return;
    }
    std::memcpy(out.data(), image.row(y), image.rowBytes() * rows);
    if (lab && image.depth == 8) {
        for (size_t i = 0; i < samples; i += channels) {
            out[i + 1] ^= 0x80;
            out[i + 2] ^= 0x80;
        }
    }
}

}  // namespace

std::string TiffCannotHold(const ImageBuffer& image) {
    if (image.depth == 32 && image.model == ColorModel::Lab)
        return "TIFF output of 32-bit float Lab images is not supported";
    return {};
}

void WriteTiff(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const RowGate* ready, const ImageWriteOptions& options) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = TiffCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);
    { UniqueFile probe = OpenForWriting(path, displayName); }  // a clear message when the folder refuses

    TiffSession session(displayName);
    const bool big = image.pixels.size() >= kBigTiffThreshold;
    UniqueTiff tif = session.Open(path, big ? "w8" : "w");
    if (!tif) throw session.Failure("cannot create TIFF file");
    const uint32_t rowsPerStrip = RowsPerStrip(image);
    const TiffEncoding encoding = EncodingFor(image, options);
    if (!SetFields(tif.get(), image, rowsPerStrip, encoding) ||
        (options.metadata != nullptr && !SetMetadataFields(tif.get(), *options.metadata)))
        throw session.Failure("cannot set TIFF fields");
    const std::vector<uint16_t>* original16 =
        options.original16 != nullptr && options.original16->size() == image.sampleCount() && image.depth == 16
            ? options.original16
            : nullptr;

    // Uncompressed strips in the machine's byte order are their own
    // encoding: they go to the file as they are, without libtiff's copy.
    // Samples the file stores otherwise are converted a group of strips at
    // a time, the next group on another thread while this one is written.
    TIFF* t = tif.get();
    const bool raw = !TIFFIsByteSwapped(t) && encoding.compression == COMPRESSION_NONE;
    const bool direct = raw && SamplesAsHeld(image);
    const uint32_t height = uint32_t(image.height);
    const uint32_t groupRows = uint32_t(std::min<uint64_t>(uint64_t(rowsPerStrip) * kStripsPerGroup, height));
    std::vector<uint8_t> groups[2];
    if (!direct)
        for (std::vector<uint8_t>& g : groups) g.resize(size_t(groupRows) * image.rowBytes());
    auto waitFor = [ready](uint32_t rows) {
        if (ready != nullptr) ready->WaitFor(int32_t(rows));
    };
    auto convert = [&image, &waitFor, groupRows, height, original16](uint32_t y, std::vector<uint8_t>* into) {
        const uint32_t rows = std::min(groupRows, height - y);
        waitFor(y + rows);
        ToFileRows(image, int32_t(y), rows, *into, original16);
    };
    if (!direct) convert(0, &groups[0]);
    uint64_t sinceWriteback = 0;
    for (uint32_t y = 0, group = 0; y < height; y += groupRows, ++group) {
        std::future<void> next;
        if (!direct && height - y > groupRows) next = ConvertAhead(convert, y + groupRows, &groups[(group + 1) % 2]);
        uint8_t* data = direct ? const_cast<uint8_t*>(image.row(int32_t(y))) : groups[group % 2].data();
        const uint32_t end = std::min(height, y + groupRows);
        for (uint32_t row = y; row < end; row += rowsPerStrip) {
            const uint32_t rows = std::min(rowsPerStrip, end - row);
            if (direct) waitFor(row + rows);
            const tmsize_t bytes = tmsize_t(rows) * tmsize_t(image.rowBytes());
            uint8_t* strip = data + size_t(row - y) * image.rowBytes();
            const uint32_t index = TIFFComputeStrip(t, row, 0);
            // libtiff does not write to a raw strip's data.
            const tmsize_t written = raw ? TIFFWriteRawStrip(t, index, strip, bytes)
                                         : TIFFWriteEncodedStrip(t, index, strip, bytes);
            if (written != bytes) throw session.Failure("cannot write image data");
            sinceWriteback += uint64_t(bytes);
            if (sinceWriteback >= kWritebackBytes) {
                StartWriteback(TIFFFileno(t));
                sinceWriteback = 0;
            }
        }
        if (next.valid()) next.get();
    }
    if (!TIFFFlush(tif.get())) throw session.Failure("cannot write image data");
    tif.reset();
    if (!session.firstError().empty()) throw session.Failure({});
    // exiv2 does not write BigTIFF: such a file goes without EXIF, XMP and
    // IPTC rather than not at all, and the caller is told.
    if (options.metadata == nullptr) return;
    if (!big)
        WriteEmbeddedMetadataToTiff(path, *options.metadata, displayName);
    else if (options.metadata->carriesExifXmpOrIptc() && options.leftOut)
        options.leftOut("the EXIF, XMP and IPTC cannot be written into a BigTIFF file");
}

}  // namespace qhost

// Reading TIFF files: the layout is checked before anything is allocated,
// contiguous strips are decoded straight into the image's rows, planar data
// and tiles go through one strip or tile buffer, and the samples are then
// converted in place to the host's representation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_tiff.h"
#include "imagefile/image_tiff_session.h"
#include "imagefile/image_tiff_strip_reader.h"

namespace qhost {

namespace {

struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    uint16_t compression = COMPRESSION_NONE;
    ColorModel model = ColorModel::Grey;
    bool signedAB = false;  // CIELab: a* and b* are two's complement
};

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

std::string ModelWithArticle(ColorModel model) {
    return std::string(model == ColorModel::RGB ? "an " : "a ") + ColorModelName(model);
}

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

TiffLayout ReadLayout(TIFF* tif, const std::string& path) {
    TiffLayout layout;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height))
        throw ImageFileError::Problem(path, "TIFF image has no size");
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        throw ImageFileError::Problem(path, "TIFF image has no photometric interpretation");

    switch (layout.photometric) {
        case PHOTOMETRIC_MINISBLACK: layout.model = ColorModel::Grey; break;
        case PHOTOMETRIC_RGB: layout.model = ColorModel::RGB; break;
        case PHOTOMETRIC_CIELAB: layout.model = ColorModel::Lab; layout.signedAB = true; break;
        case PHOTOMETRIC_ICCLAB: layout.model = ColorModel::Lab; break;
        case PHOTOMETRIC_SEPARATED: {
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
    if (layout.samplesPerPixel < ColorChannelsOf(layout.model))
        throw ImageFileError::Problem(path, std::to_string(layout.samplesPerPixel) +
                                                " samples per pixel are too few for " +
                                                ModelWithArticle(layout.model) + " image");
    return layout;
}

// Chooses between a short file and a decoding error after a failed read of
// the strip or tile with this index.
[[noreturn]] void ChunkFailure(TIFF* tif, const TiffSession& session, const std::string& path,
                               uint32_t chunk, int64_t fileSize) {
    const uint64_t offset = TIFFGetStrileOffset(tif, chunk);
    const uint64_t count = TIFFGetStrileByteCount(tif, chunk);
    if (fileSize >= 0 && (offset > uint64_t(fileSize) || count > uint64_t(fileSize) - offset))
        throw ImageFileError::Truncated(path);
    throw session.Failure("cannot decode image data");
}

// File samples to host samples, in place: 16-bit values mapped to
// 0..32768, CIELab's signed a* and b* moved to offset form first. With
// original16, the 16-bit file values (in offset form) are kept there at the
// samples' own positions first.
void ConvertToHost(const TiffLayout& layout, const ImageBuffer& image, uint8_t* bytes, size_t count,
                   std::vector<uint16_t>* original16) {
    const size_t channels = size_t(image.channels());
    if (image.depth == 8 && layout.signedAB) {
        for (size_t i = 0; i < count; i += channels) {
            bytes[i + 1] ^= 0x80;
            bytes[i + 2] ^= 0x80;
        }
    } else if (image.depth == 16) {
        uint16_t* samples = reinterpret_cast<uint16_t*>(bytes);
        if (layout.signedAB) {
            for (size_t i = 0; i < count; i += channels) {
                samples[i + 1] ^= 0x8000;
                samples[i + 2] ^= 0x8000;
            }
        }
        if (original16 != nullptr) {
            const size_t first = size_t(bytes - image.pixels.data()) / 2;
            std::memcpy(original16->data() + first, samples, count * 2);
        }
        HostFromFile16InPlace(samples, count);
    }
}

void ConvertToHost(const TiffLayout& layout, ImageBuffer& image, std::vector<uint16_t>* original16) {
    ConvertToHost(layout, image, image.pixels.data(), image.sampleCount(), original16);
}

// Uncompressed strips in the machine's byte order and the usual bit order
// are the samples themselves: they are read straight from the file into
// the image's rows, on several threads. Returns false when the file is not
// of that kind, or its strips are not where and as large as they must be,
// and libtiff reads it instead.
bool ReadRawStrips(TIFF* tif, const TiffLayout& layout, ImageBuffer& image, uint32_t rowsPerStrip,
                   const TiffSession& session, const std::string& path, int64_t fileSize,
                   std::vector<uint16_t>* original16) {
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    if (layout.compression != COMPRESSION_NONE || fillOrder != FILLORDER_MSB2LSB ||
        (TIFFIsByteSwapped(tif) && image.depth != 8) || fileSize < 0)
        return false;
    const size_t rowBytes = image.rowBytes();
    std::vector<StripRead> strips;
    for (uint32_t row = 0; row < layout.height; row += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, layout.height - row);
        const uint32_t strip = TIFFComputeStrip(tif, row, 0);
        StripRead read;
        read.offset = TIFFGetStrileOffset(tif, strip);
        read.bytes = size_t(rows) * rowBytes;
        read.destination = image.row(int32_t(row));
        if (TIFFGetStrileByteCount(tif, strip) < read.bytes) return false;
        strips.push_back(read);
    }
    const int64_t failed = ReadStripsInParallel(TIFFFileno(tif), strips, [&](uint8_t* bytes, size_t n) {
        ConvertToHost(layout, image, bytes, n / image.bytesPerSample(), original16);
    });
    if (failed >= 0) {
        const uint32_t row = uint32_t(failed) * rowsPerStrip;
        ChunkFailure(tif, session, path, TIFFComputeStrip(tif, row, 0), fileSize);
    }
    return true;
}

void ReadContiguousStrips(TIFF* tif, const TiffLayout& layout, ImageBuffer& image,
                          const TiffSession& session, const std::string& path, int64_t fileSize,
                          std::vector<uint16_t>* original16) {
    const size_t rowBytes = image.rowBytes();
    if (uint64_t(TIFFScanlineSize64(tif)) != uint64_t(rowBytes))
        throw session.Failure("unexpected TIFF scanline size");
    uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout.height);
    if (ReadRawStrips(tif, layout, image, rowsPerStrip, session, path, fileSize, original16)) return;
    for (uint32_t row = 0; row < layout.height; row += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, layout.height - row);
        const uint32_t strip = TIFFComputeStrip(tif, row, 0);
        const tmsize_t wanted = tmsize_t(rows) * tmsize_t(rowBytes);
        if (TIFFReadEncodedStrip(tif, strip, image.row(int32_t(row)), wanted) != wanted)
            ChunkFailure(tif, session, path, strip, fileSize);
        // Converted while the strip is still in the cache.
        ConvertToHost(layout, image, image.row(int32_t(row)),
                      size_t(rows) * size_t(layout.width) * size_t(image.channels()), original16);
    }
}

void ReadSeparateStrips(TIFF* tif, const TiffLayout& layout, ImageBuffer& image,
                        const TiffSession& session, const std::string& path, int64_t fileSize) {
    const size_t sampleBytes = image.bytesPerSample();
    const size_t pixelBytes = image.pixelBytes();
    const size_t planeRowBytes = size_t(layout.width) * sampleBytes;
    if (uint64_t(TIFFScanlineSize64(tif)) != uint64_t(planeRowBytes))
        throw session.Failure("unexpected TIFF scanline size");
    uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout.height);
    std::vector<uint8_t> strip(size_t(rowsPerStrip) * planeRowBytes);
    for (uint16_t sample = 0; sample < layout.samplesPerPixel; ++sample) {
        for (uint32_t row = 0; row < layout.height; row += rowsPerStrip) {
            const uint32_t rows = std::min(rowsPerStrip, layout.height - row);
            const uint32_t index = TIFFComputeStrip(tif, row, sample);
            const tmsize_t wanted = tmsize_t(rows) * tmsize_t(planeRowBytes);
            if (TIFFReadEncodedStrip(tif, index, strip.data(), wanted) != wanted)
                ChunkFailure(tif, session, path, index, fileSize);
            for (uint32_t r = 0; r < rows; ++r) {
                const uint8_t* from = strip.data() + size_t(r) * planeRowBytes;
                uint8_t* to = image.row(int32_t(row + r)) + sample * sampleBytes;
                for (uint32_t x = 0; x < layout.width; ++x)
                    std::memcpy(to + x * pixelBytes, from + x * sampleBytes, sampleBytes);
            }
        }
    }
}

// Tiles may reach past the image's edges, but a tile far larger than the
// image would let a small file claim a huge tile buffer: each side may be
// the image's side rounded up to the tile grid's unit of 16, or 1024 (a
// common tile size for small images), whichever is larger.
uint64_t LargestTileSide(uint32_t imageSide) {
    return std::max<uint64_t>((uint64_t(imageSide) + 15) / 16 * 16, 1024);
}

void ReadTiles(TIFF* tif, const TiffLayout& layout, ImageBuffer& image, const TiffSession& session,
               const std::string& path, int64_t fileSize) {
    uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight) || tileWidth == 0 || tileHeight == 0)
        throw session.Failure("invalid TIFF tile size");
    if (tileWidth > LargestTileSide(layout.width) || tileHeight > LargestTileSide(layout.height))
        throw ImageFileError::Problem(path, "TIFF tiles of " + std::to_string(tileWidth) + " x " +
                                                std::to_string(tileHeight) + " are larger than a " +
                                                std::to_string(layout.width) + " x " +
                                                std::to_string(layout.height) + " image needs");
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    const size_t sampleBytes = image.bytesPerSample();
    const size_t pixelBytes = image.pixelBytes();
    const size_t tilePixelBytes = separate ? sampleBytes : pixelBytes;
    const uint64_t tileRowBytes = uint64_t(tileWidth) * tilePixelBytes;
    const uint64_t tileBytes = tileRowBytes * tileHeight;
    if (tileBytes > kMaxImageBytes || uint64_t(TIFFTileSize64(tif)) != tileBytes)
        throw session.Failure("invalid TIFF tile size");
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    const uint16_t planes = separate ? layout.samplesPerPixel : 1;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < layout.height; y += tileHeight) {
            for (uint32_t x = 0; x < layout.width; x += tileWidth) {
                if (TIFFReadTile(tif, tile.data(), x, y, 0, plane) < 0)
                    ChunkFailure(tif, session, path, TIFFComputeTile(tif, x, y, 0, plane), fileSize);
                const uint32_t rows = std::min(tileHeight, layout.height - y);
                const uint32_t columns = std::min(tileWidth, layout.width - x);
                for (uint32_t r = 0; r < rows; ++r) {
                    const uint8_t* from = tile.data() + r * tileRowBytes;
                    uint8_t* to = image.row(int32_t(y + r)) + x * pixelBytes;
                    if (!separate) {
                        std::memcpy(to, from, columns * pixelBytes);
                        continue;
                    }
                    to += plane * sampleBytes;
                    for (uint32_t c = 0; c < columns; ++c)
                        std::memcpy(to + c * pixelBytes, from + c * sampleBytes, sampleBytes);
                }
            }
        }
    }
}

// Where the header says the first directory starts (0 when the header is
// unreadable); libtiff writes the directory last, so a cut file loses it.
uint64_t FirstDirectoryOffset(std::FILE* file) {
    uint8_t header[16] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    if (got < 8) return 0;
    const bool little = header[0] == 'I';
    const bool big = header[2] == 43 || header[3] == 43;  // BigTIFF
    const size_t at = big ? 8 : 4;
    const size_t length = big ? 8 : 4;
    if (got < at + length) return 0;
    uint64_t offset = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = header[at + (little ? length - 1 - i : i)];
        offset = (offset << 8) | byte;
    }
    return offset;
}

// Every strip or tile the image needs must hold data and lie within the
// file. A directory whose offsets and counts are too few for its strips
// leaves libtiff with empty entries at offset 0, which it would read as
// image data: the file's own header.
void CheckChunks(TIFF* tif, const std::string& path, int64_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const char* kind = tiled ? "tile" : "strip";
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (count == 0 || offset < 8)
            throw ImageFileError::Problem(
                path, "malformed TIFF: " + std::string(kind) + " " + std::to_string(i + 1) + " of " +
                          std::to_string(chunks) + " has no data (too few " + kind + " offsets or counts)");
        if (fileSize >= 0 && (offset > uint64_t(fileSize) || count > uint64_t(fileSize) - offset))
            throw ImageFileError::Truncated(path);
    }
}

// The colour profile, resolution, chromaticities and compression of the
// directory being read.
void ReadTiffMetadata(TIFF* tif, const TiffLayout& layout, ImageMetadata& metadata) {
    uint32_t iccBytes = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccBytes, &icc) && icc != nullptr && iccBytes > 0)
        metadata.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccBytes);
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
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
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white != nullptr &&
        TIFFGetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, &primaries) && primaries != nullptr) {
        metadata.chromaticities = std::array<double, 8>{white[0],     white[1],     primaries[0],
                                                        primaries[1], primaries[2], primaries[3],
                                                        primaries[4], primaries[5]};
    }
    switch (layout.compression) {
        case COMPRESSION_NONE: metadata.tiffCompression = TiffCompression::None; break;
        case COMPRESSION_LZW: metadata.tiffCompression = TiffCompression::LZW; break;
        default: metadata.tiffCompression = TiffCompression::Deflate; break;  // JPEG and others too
    }
    uint16_t predictor = PREDICTOR_NONE;
    if (layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE ||
        layout.compression == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    metadata.tiffPredictor = predictor;
}

}  // namespace

ImageBuffer ReadTiff(const std::string& path, ImageFileExtras* extras) {
    int64_t fileSize = -1;
    uint64_t firstDirectory = 0;
    {
        UniqueFile probe = OpenForReading(path);  // a clear message for a missing file
        fileSize = RemainingBytes(probe.get());
        firstDirectory = FirstDirectoryOffset(probe.get());
    }
    TiffSession session(path);
    UniqueTiff tif = session.Open(path, "rm");  // no memory mapping: keep the peak memory low
    if (!tif) {
        if (fileSize >= 0 && (fileSize < 8 || firstDirectory >= uint64_t(fileSize)))
            throw ImageFileError::Truncated(path);
        throw session.Failure("not a readable TIFF file");
    }
    TIFF* t = tif.get();
    // Only one image is written back: a file of several pages is refused
    // rather than have pages lost.
    const tdir_t pages = TIFFNumberOfDirectories(t);
    if (pages > 1)
        throw ImageFileError::Problem(path, "the TIFF file holds " + std::to_string(pages) +
                                                " pages; only single-page files can be filtered");
    if (!TIFFSetDirectory(t, 0)) throw session.Failure("not a readable TIFF file");
    const TiffLayout layout = ReadLayout(t, path);
    const int alphaChannels = layout.samplesPerPixel - ColorChannelsOf(layout.model);
    if (layout.width == 0 || layout.height == 0)
        throw ImageFileError::Problem(path, "image has zero size (" + std::to_string(layout.width) +
                                                " x " + std::to_string(layout.height) + ")");
    const std::string problem = ImageLayoutProblem(layout.width, layout.height, layout.bitsPerSample,
                                                   layout.model, alphaChannels);
    if (!problem.empty()) throw ImageFileError::Problem(path, problem);
    if (layout.compression == COMPRESSION_NONE && fileSize >= 0 &&
        ImageByteSize(layout.width, layout.height, layout.bitsPerSample, layout.samplesPerPixel) >
            uint64_t(fileSize))
        throw ImageFileError::Truncated(path);
    if (!TIFFIsCODECConfigured(layout.compression))
        throw ImageFileError::Problem(path, "unsupported TIFF compression " +
                                                std::to_string(layout.compression));

    CheckChunks(t, path, fileSize);

    ImageBuffer image = MakeImageBuffer(int32_t(layout.width), int32_t(layout.height),
                                        layout.bitsPerSample, layout.model, alphaChannels);
    std::vector<uint16_t>* original16 = nullptr;
    if (extras != nullptr) {
        ReadTiffMetadata(t, layout, extras->metadata);
        if (image.depth == 16) {
            extras->original16.resize(image.sampleCount());
            original16 = &extras->original16;
        }
    }
    if (TIFFIsTiled(t)) {
        ReadTiles(t, layout, image, session, path, fileSize);
        ConvertToHost(layout, image, original16);
    } else if (layout.planar == PLANARCONFIG_SEPARATE) {
        ReadSeparateStrips(t, layout, image, session, path, fileSize);
        ConvertToHost(layout, image, original16);
    } else {
        ReadContiguousStrips(t, layout, image, session, path, fileSize, original16);
    }
    return image;
}

}  // namespace qhost

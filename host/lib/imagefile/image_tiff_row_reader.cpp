// Reading TIFF files a band of rows at a time. Uncompressed strips are read
// straight from the file into the caller's rows, any part of a strip at a
// time. Other data is decoded a strip (contiguous), a strip of each plane
// (planar) or a row of tiles at a time: straight into the caller's rows
// when the band holds all of its rows, else into a buffer that the next
// band takes its first rows from. Samples are converted in place to the
// host's representation as soon as they are in the caller's rows.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_format_rows.h"
#include "imagefile/image_tiff_layout.h"
#include "imagefile/image_tiff_rows.h"
#include "imagefile/image_tiff_session.h"
#include "imagefile/image_tiff_strip_reader.h"

namespace qhost {

namespace {

// How the image data is stored, and so read.
enum class TiffData {
    RawStrips,       // uncompressed contiguous samples as the host holds them
    Strips,          // contiguous strips libtiff decodes
    SeparateStrips,  // a strip for each plane
    Tiles,
};

class TiffRowReader final : public ImageRowReader {
public:
    TiffRowReader(const std::string& path, ImageMetadata* metadata, TiffReadLimit limit);
    ~TiffRowReader() override {
        TiffSession::Active active(session_);
        tif_.reset();
    }

    void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) override;

    size_t heldBytes() const { return band_.capacity() + plane_.capacity() + tile_.capacity(); }

private:
    void Open(TiffReadLimit limit);
    void SetUpStrips();
    void SetUpTiles();
    uint32_t RowsPerStrip() const;
    // Whether uncompressed strips can be read from the file as they are.
    bool StripsReadRaw() const;

    void ReadRawRows(uint8_t* rows, uint16_t* originals, uint32_t count);
    // The rows of strip or row of tiles `band` into `to`, rowBytes apart,
    // as the file holds them.
    void DecodeBand(uint32_t band, uint8_t* to);
    void DecodeStrip(uint32_t band, uint8_t* to);
    void DecodeSeparateStrips(uint32_t band, uint8_t* to);
    void DecodeTiles(uint32_t band, uint8_t* to);
    uint32_t BandBufferRows() const { return std::min(bandRows_, layout_.height); }
    uint32_t RowsOfBand(uint32_t band) const { return std::min(bandRows_, layout_.height - band * bandRows_); }
    void ToHost(uint8_t* bytes, size_t samples, uint16_t* originals) const;
    // After a failed read of the strip or tile: the file may have been cut
    // since it was opened.
    [[noreturn]] void Failed(uint32_t chunk) const;

    std::string path_;
    int64_t fileSize_ = -1;
    TiffSession session_;
    UniqueTiff tif_;
    TiffLayout layout_;
    TiffData data_ = TiffData::Strips;
    uint32_t bandRows_ = 1;  // rows per strip, or the tiles' height
    uint32_t tileWidth_ = 0;
    uint32_t next_ = 0;
    int64_t bufferedBand_ = -1;
    std::vector<uint8_t> band_;   // a strip or row of tiles the caller took only part of
    std::vector<uint8_t> plane_;  // one plane's strip
    std::vector<uint8_t> tile_;
};

TiffRowReader::TiffRowReader(const std::string& path, ImageMetadata* metadata, TiffReadLimit limit)
    : path_(path), session_(path) {
    uint64_t firstDirectory = 0;
    {
        UniqueFile probe = OpenForReading(path_);  // a clear message for a missing file
        fileSize_ = RemainingBytes(probe.get());
        firstDirectory = FirstDirectoryOffset(probe.get());
    }
    TiffSession::Active active(session_);
    tif_ = session_.Open(path_, "rm");  // no memory mapping: keep the peak memory low
    if (!tif_) {
        if (fileSize_ >= 0 && (fileSize_ < 8 || firstDirectory >= uint64_t(fileSize_)))
            throw ImageFileError::Truncated(path_);
        throw session_.Failure("not a readable TIFF file");
    }
    Open(limit);
    if (metadata != nullptr) ReadTiffMetadata(tif_.get(), layout_, *metadata);
    if (TIFFIsTiled(tif_.get()))
        SetUpTiles();
    else
        SetUpStrips();
    // A strip or row of tiles read in part is held whole until its last
    // row is read (uncompressed strips are read a part at a time).
    if (data_ != TiffData::RawStrips && uint64_t(BandBufferRows()) * shape_.rowBytes() > kMaxImageBytes)
        throw ImageFileError::Problem(path_, std::string(data_ == TiffData::Tiles ? "TIFF tiles of " : "TIFF strips of ") +
                                                 std::to_string(bandRows_) +
                                                 " rows are too large to be read a band of rows at a time");
}

void TiffRowReader::Open(TiffReadLimit limit) {
    TIFF* t = tif_.get();
    // Only one image is written back: a file of several pages is refused
    // rather than have pages lost.
    const tdir_t pages = TIFFNumberOfDirectories(t);
    if (pages > 1)
        throw ImageFileError::Problem(path_, "the TIFF file holds " + std::to_string(pages) +
                                                 " pages; only single-page files can be filtered");
    if (!TIFFSetDirectory(t, 0)) throw session_.Failure("not a readable TIFF file");
    layout_ = ReadLayout(t, path_);
    const int alphaChannels = layout_.samplesPerPixel - ColorChannelsOf(layout_.model);
    if (layout_.width == 0 || layout_.height == 0)
        throw ImageFileError::Problem(path_, "image has zero size (" + std::to_string(layout_.width) + " x " +
                                                 std::to_string(layout_.height) + ")");
    const std::string problem =
        limit == TiffReadLimit::WholeImage
            ? ImageLayoutProblem(layout_.width, layout_.height, layout_.bitsPerSample, layout_.model, alphaChannels)
            : RowLayoutProblem(layout_.width, layout_.height, layout_.bitsPerSample, layout_.model, alphaChannels);
    if (!problem.empty()) throw ImageFileError::Problem(path_, problem);
    if (layout_.compression == COMPRESSION_NONE && fileSize_ >= 0 &&
        ImageByteSize(layout_.width, layout_.height, layout_.bitsPerSample, layout_.samplesPerPixel) >
            uint64_t(fileSize_))
        throw ImageFileError::Truncated(path_);
    if (!TIFFIsCODECConfigured(layout_.compression))
        throw ImageFileError::Problem(path_, "unsupported TIFF compression " + std::to_string(layout_.compression));
    CheckChunks(t, path_, fileSize_);

    shape_.width = int32_t(layout_.width);
    shape_.height = int32_t(layout_.height);
    shape_.depth = layout_.bitsPerSample;
    shape_.model = layout_.model;
    shape_.alphaChannels = alphaChannels;
}

uint32_t TiffRowReader::RowsPerStrip() const {
    uint32_t rowsPerStrip = layout_.height;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    return std::clamp<uint32_t>(rowsPerStrip, 1, layout_.height);
}

void TiffRowReader::SetUpStrips() {
    const bool separate = layout_.planar == PLANARCONFIG_SEPARATE;
    const size_t scanline = separate ? size_t(layout_.width) * shape_.bytesPerSample() : shape_.rowBytes();
    if (uint64_t(TIFFScanlineSize64(tif_.get())) != uint64_t(scanline))
        throw session_.Failure("unexpected TIFF scanline size");
    bandRows_ = RowsPerStrip();
    data_ = separate ? TiffData::SeparateStrips : StripsReadRaw() ? TiffData::RawStrips : TiffData::Strips;
}

// Uncompressed strips in the machine's byte order and the usual bit order
// are the samples themselves, unless their strips are not as large as
// they must be (libtiff reads those).
bool TiffRowReader::StripsReadRaw() const {
    TIFF* t = tif_.get();
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    if (layout_.compression != COMPRESSION_NONE || fillOrder != FILLORDER_MSB2LSB ||
        (TIFFIsByteSwapped(t) && shape_.depth != 8) || fileSize_ < 0)
        return false;
    for (uint32_t row = 0; row < layout_.height; row += bandRows_) {
        const uint64_t bytes = uint64_t(std::min(bandRows_, layout_.height - row)) * shape_.rowBytes();
        if (TIFFGetStrileByteCount(t, TIFFComputeStrip(t, row, 0)) < bytes) return false;
    }
    return true;
}

void TiffRowReader::SetUpTiles() {
    TIFF* t = tif_.get();
    uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth == 0 || tileHeight == 0)
        throw session_.Failure("invalid TIFF tile size");
    if (tileWidth > LargestTileSide(layout_.width) || tileHeight > LargestTileSide(layout_.height))
        throw ImageFileError::Problem(path_, "TIFF tiles of " + std::to_string(tileWidth) + " x " +
                                                 std::to_string(tileHeight) + " are larger than a " +
                                                 std::to_string(layout_.width) + " x " +
                                                 std::to_string(layout_.height) + " image needs");
    const size_t tilePixelBytes = layout_.planar == PLANARCONFIG_SEPARATE ? shape_.bytesPerSample() : shape_.pixelBytes();
    const uint64_t tileBytes = uint64_t(tileWidth) * tilePixelBytes * tileHeight;
    if (tileBytes > kMaxImageBytes || uint64_t(TIFFTileSize64(t)) != tileBytes)
        throw session_.Failure("invalid TIFF tile size");
    tileWidth_ = tileWidth;
    bandRows_ = tileHeight;
    data_ = TiffData::Tiles;
}

void TiffRowReader::ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) {
    if (count < 0 || uint64_t(next_) + uint64_t(count) > layout_.height)
        throw std::logic_error("rows read past the end of the image");
    TiffSession::Active active(session_);
    if (data_ == TiffData::RawStrips) {
        ReadRawRows(rows, originals, uint32_t(count));
        next_ += uint32_t(count);
        return;
    }
    const size_t rowBytes = shape_.rowBytes();
    const size_t rowSamples = shape_.rowSamples();
    for (uint32_t left = uint32_t(count); left > 0;) {
        const uint32_t band = next_ / bandRows_;
        const uint32_t first = band * bandRows_;
        const uint32_t bandRows = RowsOfBand(band);
        const uint32_t rowsHere = std::min(first + bandRows - next_, left);
        if (int64_t(band) != bufferedBand_ && next_ == first && rowsHere == bandRows) {
            DecodeBand(band, rows);
        } else {
            if (int64_t(band) != bufferedBand_) {
                band_.resize(size_t(BandBufferRows()) * rowBytes);
                DecodeBand(band, band_.data());
                bufferedBand_ = band;
            }
            std::memcpy(rows, band_.data() + size_t(next_ - first) * rowBytes, size_t(rowsHere) * rowBytes);
        }
        // Converted while the rows are still in the cache.
        ToHost(rows, size_t(rowsHere) * rowSamples, originals);
        rows += size_t(rowsHere) * rowBytes;
        if (originals != nullptr) originals += size_t(rowsHere) * rowSamples;
        next_ += rowsHere;
        left -= rowsHere;
    }
}

// Every strip's part of the rows, read on several threads when there is
// enough of it (see ReadStripsInParallel).
void TiffRowReader::ReadRawRows(uint8_t* rows, uint16_t* originals, uint32_t count) {
    TIFF* t = tif_.get();
    const size_t rowBytes = shape_.rowBytes();
    const uint32_t end = next_ + count;
    std::vector<StripRead> pieces;
    for (uint32_t row = next_; row < end;) {
        const uint32_t strip = TIFFComputeStrip(t, row, 0);
        const uint32_t first = strip * bandRows_;
        const uint32_t rowsHere = std::min(first + bandRows_, end) - row;
        StripRead piece;
        piece.offset = TIFFGetStrileOffset(t, strip) + uint64_t(row - first) * rowBytes;
        piece.bytes = size_t(rowsHere) * rowBytes;
        piece.destination = rows + size_t(row - next_) * rowBytes;
        pieces.push_back(piece);
        row += rowsHere;
    }
    const size_t sampleBytes = shape_.bytesPerSample();
    const int64_t failed = ReadStripsInParallel(TIFFFileno(t), pieces, [&](uint8_t* bytes, size_t n) {
        ToHost(bytes, n / sampleBytes, originals != nullptr ? originals + size_t(bytes - rows) / sampleBytes : nullptr);
    });
    if (failed >= 0) {
        const uint32_t row = next_ + uint32_t(size_t(pieces[size_t(failed)].destination - rows) / rowBytes);
        Failed(TIFFComputeStrip(t, row, 0));
    }
}

void TiffRowReader::DecodeBand(uint32_t band, uint8_t* to) {
    switch (data_) {
        case TiffData::SeparateStrips: DecodeSeparateStrips(band, to); return;
        case TiffData::Tiles: DecodeTiles(band, to); return;
        default: DecodeStrip(band, to); return;
    }
}

void TiffRowReader::DecodeStrip(uint32_t band, uint8_t* to) {
    TIFF* t = tif_.get();
    const uint32_t strip = TIFFComputeStrip(t, band * bandRows_, 0);
    const tmsize_t wanted = tmsize_t(RowsOfBand(band)) * tmsize_t(shape_.rowBytes());
    if (TIFFReadEncodedStrip(t, strip, to, wanted) != wanted) Failed(strip);
}

void TiffRowReader::DecodeSeparateStrips(uint32_t band, uint8_t* to) {
    TIFF* t = tif_.get();
    const size_t sampleBytes = shape_.bytesPerSample();
    const size_t pixelBytes = shape_.pixelBytes();
    const size_t planeRowBytes = size_t(layout_.width) * sampleBytes;
    const uint32_t rows = RowsOfBand(band);
    plane_.resize(size_t(bandRows_) * planeRowBytes);
    for (uint16_t sample = 0; sample < layout_.samplesPerPixel; ++sample) {
        const uint32_t strip = TIFFComputeStrip(t, band * bandRows_, sample);
        const tmsize_t wanted = tmsize_t(rows) * tmsize_t(planeRowBytes);
        if (TIFFReadEncodedStrip(t, strip, plane_.data(), wanted) != wanted)
            Failed(strip);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* from = plane_.data() + size_t(r) * planeRowBytes;
            uint8_t* row = to + size_t(r) * shape_.rowBytes() + sample * sampleBytes;
            for (uint32_t x = 0; x < layout_.width; ++x)
                std::memcpy(row + x * pixelBytes, from + x * sampleBytes, sampleBytes);
        }
    }
}

void TiffRowReader::DecodeTiles(uint32_t band, uint8_t* to) {
    TIFF* t = tif_.get();
    const bool separate = layout_.planar == PLANARCONFIG_SEPARATE;
    const size_t sampleBytes = shape_.bytesPerSample();
    const size_t pixelBytes = shape_.pixelBytes();
    const size_t tileRowBytes = size_t(tileWidth_) * (separate ? sampleBytes : pixelBytes);
    tile_.resize(tileRowBytes * bandRows_);
    const uint32_t y = band * bandRows_;
    const uint32_t rows = RowsOfBand(band);
    const uint16_t planes = separate ? layout_.samplesPerPixel : 1;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t x = 0; x < layout_.width; x += tileWidth_) {
            if (TIFFReadTile(t, tile_.data(), x, y, 0, plane) < 0)
                Failed(TIFFComputeTile(t, x, y, 0, plane));
            const uint32_t columns = std::min(tileWidth_, layout_.width - x);
            for (uint32_t r = 0; r < rows; ++r) {
                const uint8_t* from = tile_.data() + r * tileRowBytes;
                uint8_t* row = to + size_t(r) * shape_.rowBytes() + x * pixelBytes;
                if (!separate) {
                    std::memcpy(row, from, columns * pixelBytes);
                    continue;
                }
                row += plane * sampleBytes;
                for (uint32_t c = 0; c < columns; ++c)
                    std::memcpy(row + c * pixelBytes, from + c * sampleBytes, sampleBytes);
            }
        }
    }
}

// The file's size now, or `fallback` when it cannot be had.
int64_t CurrentFileSize(TIFF* tif, int64_t fallback) {
#if defined(_WIN32)
    // libtiff's descriptor on Windows is the file's handle.
    LARGE_INTEGER size{};
    return GetFileSizeEx(HANDLE(intptr_t(TIFFFileno(tif))), &size) ? int64_t(size.QuadPart) : fallback;
#else
    struct stat status {};
    return fstat(TIFFFileno(tif), &status) == 0 ? int64_t(status.st_size) : fallback;
#endif
}

void TiffRowReader::Failed(uint32_t chunk) const {
    const int64_t size = CurrentFileSize(tif_.get(), fileSize_);
    ChunkFailure(tif_.get(), session_, path_, chunk, size);
}

// File samples to host samples, in place: 16-bit values mapped to
// 0..32768, CIELab's signed a* and b* moved to offset form first. With
// originals, the 16-bit file values (in offset form) are kept there first.
void TiffRowReader::ToHost(uint8_t* bytes, size_t samples, uint16_t* originals) const {
    const size_t channels = size_t(shape_.channels());
    if (shape_.depth == 8 && layout_.signedAB) {
        for (size_t i = 0; i < samples; i += channels) {
            bytes[i + 1] ^= 0x80;
            bytes[i + 2] ^= 0x80;
        }
    } else if (shape_.depth == 16) {
        uint16_t* values = reinterpret_cast<uint16_t*>(bytes);
        if (layout_.signedAB) {
            for (size_t i = 0; i < samples; i += channels) {
                values[i + 1] ^= 0x8000;
                values[i + 2] ^= 0x8000;
            }
        }
        if (originals != nullptr) std::memcpy(originals, values, samples * 2);
        HostFromFile16InPlace(values, samples);
    }
}

}  // namespace

std::unique_ptr<ImageRowReader> OpenTiffRows(const std::string& path, ImageMetadata* metadata, TiffReadLimit limit) {
    return std::make_unique<TiffRowReader>(path, metadata, limit);
}

size_t TiffReaderHeldBytes(const ImageRowReader& reader) {
    const auto* tiff = dynamic_cast<const TiffRowReader*>(&reader);
    if (tiff == nullptr) throw std::logic_error("not a TIFF reader of rows");
    return tiff->heldBytes();
}

std::unique_ptr<ImageRowReader> OpenTiffRowReader(const std::string& path, ImageMetadata* metadata) {
    return OpenTiffRows(path, metadata, TiffReadLimit::Rows);
}

}  // namespace qhost

// Writing TIFF files a band of rows at a time: contiguous strips of about
// 256 KiB, uncompressed or compressed, each written as soon as its rows
// have arrived. Uncompressed samples the file stores as the host holds them
// go to the file straight from the caller's rows when a band holds a whole
// strip; the others are converted into one strip's buffer first (libtiff's
// encoders work on their input in place). The tags are set when the file
// is created, the directory is written at Finish, and EXIF, XMP and IPTC
// after it through exiv2.
#if defined(__linux__)
#include <fcntl.h>
#endif

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_embedded_metadata.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_format_rows.h"
#include "imagefile/image_tiff_session.h"
#include "imagefile/image_tiff_tags.h"

namespace qhost {

namespace {

// Images near the 4 GiB offset limit of classic TIFF are written as BigTIFF.
constexpr uint64_t kBigTiffThreshold = uint64_t(0xF0000000);
// The size a strip is made up to, in whole rows (at least one).
constexpr size_t kStripBytes = size_t(256) << 10;

uint32_t RowsPerStrip(const ImageShape& shape) {
    const size_t rows = kStripBytes / shape.rowBytes();
    return uint32_t(std::clamp<size_t>(rows, 1, size_t(shape.height)));
}

// Whether the file stores the samples exactly as the host holds them.
bool SamplesAsHeld(const ImageShape& shape) {
    return shape.depth == 32 || (shape.depth == 8 && shape.model != ColorModel::Lab);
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

class TiffRowWriter final : public ImageRowWriter {
public:
    TiffRowWriter(const std::string& file, const ImageShape& shape, const std::string& displayName,
                  const ImageWriteOptions& options);
    // Unfinished, libtiff closes the file with what it has: the caller
    // removes it.
    ~TiffRowWriter() override {
        TiffSession::Active active(session_);
        tif_.reset();
    }

    void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) override;
    void Finish() override;

private:
    void WriteStrip(uint32_t firstRow, const uint8_t* data, uint32_t rows);
    void ToFileRows(const uint8_t* from, const uint16_t* originals, uint32_t rows, uint8_t* to) const;

    std::string file_;
    std::string displayName_;
    ImageShape shape_;
    ImageWriteOptions options_;
    TiffSession session_;
    UniqueTiff tif_;
    bool big_ = false;
    bool raw_ = false;     // strips written as they are, without libtiff's copy
    bool direct_ = false;  // ... and straight from the caller's rows
    uint32_t rowsPerStrip_ = 1;
    uint32_t next_ = 0;
    uint32_t buffered_ = 0;  // rows of the next strip in strip_
    std::vector<uint8_t> strip_;
    uint64_t sinceWriteback_ = 0;
    ImageMetadata tagged_;  // the metadata set as tags
};

TiffRowWriter::TiffRowWriter(const std::string& file, const ImageShape& shape, const std::string& displayName,
                             const ImageWriteOptions& options)
    : file_(file), displayName_(displayName), shape_(shape), options_(options), session_(displayName) {
    { UniqueFile probe = OpenForWriting(file_, displayName_); }  // a clear message when the folder refuses
    TiffSession::Active active(session_);
    big_ = uint64_t(shape_.rowBytes()) * uint64_t(shape_.height) >= kBigTiffThreshold;
    tif_ = session_.Open(file_, big_ ? "w8" : "w");
    if (!tif_) throw session_.Failure("cannot create TIFF file");
    rowsPerStrip_ = RowsPerStrip(shape_);
    const TiffEncoding encoding = EncodingFor(shape_, options_);
    if (!SetImageFields(tif_.get(), shape_, rowsPerStrip_, encoding) ||
        (options_.metadata != nullptr && !SetMetadataFields(tif_.get(), *options_.metadata)))
        throw session_.Failure("cannot set TIFF fields");
    if (options_.metadata != nullptr) {
        tagged_.iccProfile = options_.metadata->iccProfile;
        tagged_.resolution = options_.metadata->resolution;
        tagged_.chromaticities = options_.metadata->chromaticities;
    }
    // Uncompressed strips in the machine's byte order are their own encoding.
    raw_ = !TIFFIsByteSwapped(tif_.get()) && encoding.compression == COMPRESSION_NONE;
    direct_ = raw_ && SamplesAsHeld(shape_);
}

void TiffRowWriter::WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) {
    if (count < 0 || uint64_t(next_) + uint64_t(count) > uint64_t(shape_.height))
        throw std::logic_error("rows written past the end of the image");
    TiffSession::Active active(session_);
    const size_t rowBytes = shape_.rowBytes();
    const uint32_t height = uint32_t(shape_.height);
    for (uint32_t left = uint32_t(count); left > 0;) {
        const uint32_t first = next_ - buffered_;
        const uint32_t stripRows = std::min(rowsPerStrip_, height - first);
        uint32_t rowsHere = 0;
        if (buffered_ == 0 && direct_ && left >= stripRows) {
            rowsHere = stripRows;
            WriteStrip(first, rows, stripRows);
        } else {
            rowsHere = std::min(stripRows - buffered_, left);
            strip_.resize(size_t(rowsPerStrip_) * rowBytes);
            ToFileRows(rows, originals, rowsHere, strip_.data() + size_t(buffered_) * rowBytes);
            buffered_ += rowsHere;
            if (buffered_ == stripRows) {
                WriteStrip(first, strip_.data(), stripRows);
                buffered_ = 0;
            }
        }
        rows += size_t(rowsHere) * rowBytes;
        if (originals != nullptr) originals += size_t(rowsHere) * shape_.rowSamples();
        next_ += rowsHere;
        left -= rowsHere;
    }
}

void TiffRowWriter::WriteStrip(uint32_t firstRow, const uint8_t* data, uint32_t rows) {
    TIFF* t = tif_.get();
    const tmsize_t bytes = tmsize_t(rows) * tmsize_t(shape_.rowBytes());
    const uint32_t index = TIFFComputeStrip(t, firstRow, 0);
    // libtiff does not write to a raw strip's data; an encoded strip is
    // always this writer's own buffer.
    uint8_t* strip = const_cast<uint8_t*>(data);
    const tmsize_t written =
        raw_ ? TIFFWriteRawStrip(t, index, strip, bytes) : TIFFWriteEncodedStrip(t, index, strip, bytes);
    if (written != bytes) throw session_.Failure("cannot write image data");
    sinceWriteback_ += uint64_t(bytes);
    if (sinceWriteback_ >= kWritebackBytes) {
        StartWriteback(TIFFFileno(t));
        sinceWriteback_ = 0;
    }
}

// Rows of host samples in the file's representation; 16-bit samples the
// filter left as they were read take their original file values.
void TiffRowWriter::ToFileRows(const uint8_t* from, const uint16_t* originals, uint32_t rows, uint8_t* to) const {
    const size_t samples = shape_.rowSamples() * rows;
    const size_t channels = size_t(shape_.channels());
    const bool lab = shape_.model == ColorModel::Lab;
    if (shape_.depth == 16) {
        const auto* hostValues = reinterpret_cast<const uint16_t*>(from);
        auto* fileValues = reinterpret_cast<uint16_t*>(to);
        if (originals != nullptr)
            FileFromHost16Restoring(hostValues, originals, fileValues, samples);
        else
            FileFromHost16Copy(hostValues, fileValues, samples);
        if (lab) {
            for (size_t i = 0; i < samples; i += channels) {
                fileValues[i + 1] ^= 0x8000;
                fileValues[i + 2] ^= 0x8000;
            }
        }
        return;
    }
    std::memcpy(to, from, shape_.rowBytes() * rows);
    if (lab && shape_.depth == 8) {
        for (size_t i = 0; i < samples; i += channels) {
            to[i + 1] ^= 0x80;
            to[i + 2] ^= 0x80;
        }
    }
}

void TiffRowWriter::Finish() {
    if (next_ != uint32_t(shape_.height)) throw std::logic_error("the image's rows were not all written");
    if (!tif_) throw std::logic_error("the TIFF file is already finished");
    {
        TiffSession::Active active(session_);
        if (!TIFFFlush(tif_.get())) throw session_.Failure("cannot write image data");
        tif_.reset();
    }
    if (!session_.firstError().empty()) throw session_.Failure({});
    // exiv2 does not write BigTIFF: such a file goes without EXIF, XMP and
    // IPTC rather than not at all, and the caller is told.
    const ImageMetadata* metadata = options_.metadata;
    if (metadata == nullptr) return;
    // The tags were set before the first strip (libtiff refuses a colour
    // profile after it): those learnt since are left out, and the caller
    // is told.
    if (options_.leftOut && (metadata->iccProfile != tagged_.iccProfile || !(metadata->resolution == tagged_.resolution) ||
                             metadata->chromaticities != tagged_.chromaticities))
        options_.leftOut("the colour profile, resolution and chromaticities learnt after the image data are not written");
    if (!big_)
        WriteEmbeddedMetadataToTiff(file_, *metadata, displayName_);
    else if (metadata->carriesExifXmpOrIptc() && options_.leftOut)
        options_.leftOut("the EXIF, XMP and IPTC cannot be written into a BigTIFF file");
}

}  // namespace

std::unique_ptr<ImageRowWriter> CreateTiffRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options) {
    return std::make_unique<TiffRowWriter>(file, shape, displayName, options);
}

}  // namespace qhost

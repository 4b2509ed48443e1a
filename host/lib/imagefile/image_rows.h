// Image files read and written a band of rows at a time, top to bottom, so
// that an image never needs to be held whole: a reader decodes the rows it
// is asked for next, a writer encodes the rows it is given next. Every
// format has one of each (see OpenImageRowReader, CreateImageRowWriter);
// reading or writing a whole image in memory goes through them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"
#include "imagefile/image_metadata.h"

namespace qhost {

// The layout of an image's samples without the samples.
struct ImageShape {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 8;  // 8, 16 or 32
    ColorModel model = ColorModel::RGB;
    int alphaChannels = 0;

    int colorChannels() const { return ColorChannelsOf(model); }
    int channels() const { return colorChannels() + alphaChannels; }
    size_t bytesPerSample() const { return size_t(depth / 8); }
    size_t pixelBytes() const { return size_t(channels()) * bytesPerSample(); }
    size_t rowBytes() const { return size_t(width) * pixelBytes(); }
    // Samples in one row.
    size_t rowSamples() const { return size_t(width) * size_t(channels()); }
};

ImageShape ShapeOf(const ImageBuffer& image);
// An image of the shape with no pixel storage: for the checks that look at
// the shape only (the writers' CannotHold).
ImageBuffer ShapeOnly(const ImageShape& shape);

class ImageRowReader {
public:
    virtual ~ImageRowReader() = default;
    ImageRowReader() = default;
    ImageRowReader(const ImageRowReader&) = delete;
    ImageRowReader& operator=(const ImageRowReader&) = delete;

    const ImageShape& shape() const { return shape_; }

    // Decodes the next `count` rows, in order from the top, into `rows`
    // (shape().rowBytes() apart), in the host's sample representation. For
    // a 16-bit image, `originals` (when not null) receives the same rows'
    // samples as the file holds them (0..65535), shape().rowSamples()
    // apart. Throws ImageFileError.
    virtual void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) = 0;

    // Called once every row has been read: adds to metadata (when not
    // null) what the file stores after its image data, such as PNG text
    // chunks. Throws ImageFileError.
    virtual void Finish(ImageMetadata* metadata) { (void)metadata; }

protected:
    ImageShape shape_;
};

class ImageRowWriter {
public:
    // Without Finish the file is left incomplete: the caller removes it.
    virtual ~ImageRowWriter() = default;
    ImageRowWriter() = default;
    ImageRowWriter(const ImageRowWriter&) = delete;
    ImageRowWriter& operator=(const ImageRowWriter&) = delete;

    // Encodes the next `count` rows, laid out as ImageRowReader::ReadRows
    // gives them. For a 16-bit image, `originals` (or null) are the file
    // values the rows were read from: a sample the filter left at the
    // value its original was read as is written as that original.
    // Throws ImageFileError.
    virtual void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) = 0;

    // After the last row: writes what follows the image data (metadata
    // read by then included), flushes and closes the file. Throws
    // ImageFileError.
    virtual void Finish() = 0;
};

// Opens a file of a known format for reading row by row. With metadata,
// fills in what the format's reader carries (not EXIF, XMP and IPTC: see
// OpenImageForRows). Throws ImageFileError; the image's shape is checked
// with RowLayoutProblem, not against the size limit of a whole image.
std::unique_ptr<ImageRowReader> OpenImageRowReader(ImageFileFormat format, const std::string& path,
                                                   ImageMetadata* metadata);

// Opens an image file, choosing its format by content, with everything it
// carries besides its pixels (EXIF, XMP and IPTC through exiv2; what
// cannot be parsed is said in *unreadMetadata).
std::unique_ptr<ImageRowReader> OpenImageForRows(const std::string& path, ImageMetadata* metadata,
                                                 std::string* unreadMetadata = nullptr);

// Creates `file` and writes the header for an image of the shape in the
// format; messages name displayName. options.metadata is read now and
// again at Finish; options.original16 is not used (see WriteRows).
// Throws ImageFileError, also when the format cannot hold the image.
std::unique_ptr<ImageRowWriter> CreateImageRowWriter(ImageFileFormat format, const std::string& file,
                                                     const ImageShape& shape, const std::string& displayName,
                                                     const ImageWriteOptions& options = {});

// The rows a reader or writer is best given at a time: about a megabyte.
int32_t RowsPerBand(const ImageShape& shape);

// Reads every row into an image (checked against the whole-image limit)
// and, for 16-bit images when original16 is given, the file's samples.
ImageBuffer ReadAllRows(ImageRowReader& reader, const std::string& displayName, ImageMetadata* metadata,
                        std::vector<uint16_t>* original16);

// Writes every row of the image and finishes.
void WriteAllRows(ImageRowWriter& writer, const ImageBuffer& image, const std::vector<uint16_t>* original16);

}  // namespace qhost

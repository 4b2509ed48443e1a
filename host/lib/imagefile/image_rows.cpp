/*
 * Connects the per-format row readers and writers to the callers. Calls are dispatched by format,
 * and whole images are read or written as a loop over bands of RowsPerBand rows. Opening a file
 * for rows detects its format by content; for TIFF, PNG and JPEG it then adds the embedded EXIF,
 * XMP and IPTC to the metadata. Creating a writer checks the shape first, so no file is created in
 * a format that cannot hold the image. The whole-image loops call Finish only after the last band.
 */
#include "imagefile/image_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "imagefile/image_embedded_metadata.h"
#include "imagefile/image_error.h"
#include "imagefile/image_format_rows.h"

namespace qhost {

ImageShape ShapeOf(const ImageBuffer& image) {
    ImageShape shape;
    shape.width = image.width;
    shape.height = image.height;
    shape.depth = image.depth;
    shape.model = image.model;
    shape.alphaChannels = image.alphaChannels;
    return shape;
}

ImageBuffer ShapeOnly(const ImageShape& shape) {
    ImageBuffer image;
    image.width = shape.width;
    image.height = shape.height;
    image.depth = shape.depth;
    image.model = shape.model;
    // The colour channel count is derived from the model, because ImageShape does not store it.
    image.colorChannels = shape.colorChannels();
    image.alphaChannels = shape.alphaChannels;
    return image;
}

// One mebibyte divided by the row size, with at least 1 row and at most the height. For example,
// 4000 RGB pixels at 16 bits give 24000 bytes per row, and 1048576 / 24000 = 43 rows. A row size
// of zero counts as 1 byte, and a height of zero gives 1.
int32_t RowsPerBand(const ImageShape& shape) {
    const size_t rowBytes = std::max<size_t>(shape.rowBytes(), 1);
    const size_t rows = std::max<size_t>((size_t(1) << 20) / rowBytes, 1);
    return int32_t(std::min<size_t>(rows, size_t(std::max(shape.height, 1))));
}

std::unique_ptr<ImageRowReader> OpenImageRowReader(ImageFileFormat format, const std::string& path,
                                                   ImageMetadata* metadata) {
    switch (format) {
        case ImageFileFormat::TIFF: return OpenTiffRowReader(path, metadata);
        case ImageFileFormat::PNG: return OpenPngRowReader(path, metadata);
        case ImageFileFormat::JPEG: return OpenJpegRowReader(path, metadata);
        // Every format not listed above goes to the Netpbm reader.
        default: return OpenNetpbmRowReader(path, metadata);
    }
}

std::unique_ptr<ImageRowReader> OpenImageForRows(const std::string& path, ImageMetadata* metadata,
                                                 std::string* unreadMetadata) {
    const ImageFileFormat format = DetectImageFileFormat(path);
    std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(format, path, metadata);
    // The embedded metadata is read only after the reader has opened, so a file that cannot be
    // decoded throws first. Netpbm carries no such metadata.
    if (metadata != nullptr &&
        (format == ImageFileFormat::TIFF || format == ImageFileFormat::PNG || format == ImageFileFormat::JPEG)) {
        const std::string unread = ReadEmbeddedMetadata(path, *metadata);
        if (unreadMetadata != nullptr) *unreadMetadata = unread;
    }
    return reader;
}

std::unique_ptr<ImageRowWriter> CreateImageRowWriter(ImageFileFormat format, const std::string& file,
                                                     const ImageShape& shape, const std::string& displayName,
                                                     const ImageWriteOptions& options) {
    CheckShapeWritableAs(format, displayName, ShapeOnly(shape));
    switch (format) {
        case ImageFileFormat::TIFF: return CreateTiffRowWriter(file, shape, displayName, options);
        case ImageFileFormat::PNG: return CreatePngRowWriter(file, shape, displayName, options);
        case ImageFileFormat::JPEG: return CreateJpegRowWriter(file, shape, displayName, options);
        default: return CreateNetpbmRowWriter(format, file, shape, displayName, options);
    }
}

ImageBuffer ReadAllRows(ImageRowReader& reader, const std::string& displayName, ImageMetadata* metadata,
                        std::vector<uint16_t>* original16) {
    const ImageShape& shape = reader.shape();
    ImageBuffer image;
    try {
        image = MakeImageBuffer(shape.width, shape.height, shape.depth, shape.model, shape.alphaChannels);
    } catch (const std::invalid_argument& e) {
        throw ImageFileError::Problem(displayName, e.what());
    }
    const bool keepOriginals = original16 != nullptr && shape.depth == 16;
    if (keepOriginals) original16->assign(image.sampleCount(), 0);
    const int32_t band = RowsPerBand(shape);
    // The last band may be shorter. For example, a height of 100 with bands of 43 gives 43, 43 and
    // 14 rows.
    for (int32_t y = 0; y < shape.height; y += band) {
        const int32_t rows = std::min(band, shape.height - y);
        reader.ReadRows(image.row(y), keepOriginals ? original16->data() + size_t(y) * shape.rowSamples() : nullptr,
                        rows);
    }
    reader.Finish(metadata);
    return image;
}

void WriteAllRows(ImageRowWriter& writer, const ImageBuffer& image, const std::vector<uint16_t>* original16) {
    const ImageShape shape = ShapeOf(image);
    // Originals whose size does not match the image are ignored rather than refused.
    const bool originals = original16 != nullptr && image.depth == 16 && original16->size() == image.sampleCount();
    const int32_t band = RowsPerBand(shape);
    for (int32_t y = 0; y < image.height; y += band) {
        const int32_t rows = std::min(band, image.height - y);
        writer.WriteRows(image.row(y), originals ? original16->data() + size_t(y) * shape.rowSamples() : nullptr,
                         rows);
    }
    writer.Finish();
}

}  // namespace qhost

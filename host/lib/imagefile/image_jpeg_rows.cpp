// JPEG rows: the reader and writer of image_jpeg_read.cpp and
// image_jpeg_write.cpp, held to the limit of one row.
#include "imagefile/image_format_rows.h"
#include "imagefile/image_jpeg_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenJpegRowReader(const std::string& path, ImageMetadata* metadata) {
    return OpenJpegRows(path, metadata, ShapeLimit::Rows);
}

std::unique_ptr<ImageRowWriter> CreateJpegRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options) {
    return CreateJpegRows(file, shape, displayName, options);
}

}  // namespace qhost

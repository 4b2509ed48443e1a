// PNG rows: the reader and writer of image_png_read.cpp and
// image_png_write.cpp, held to the limit of one row.
#include "imagefile/image_format_rows.h"
#include "imagefile/image_png_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenPngRowReader(const std::string& path, ImageMetadata* metadata) {
    return OpenPngRows(path, metadata, ShapeLimit::Rows);
}

std::unique_ptr<ImageRowWriter> CreatePngRowWriter(const std::string& file, const ImageShape& shape,
                                                   const std::string& displayName, const ImageWriteOptions& options) {
    return CreatePngRows(file, shape, displayName, options);
}

}  // namespace qhost

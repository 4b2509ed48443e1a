// JPEG rows: for now through the whole-image reader and writer.
#include "imagefile/image_format_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenJpegRowReader(const std::string& path, ImageMetadata* metadata) {
    return WholeImageRowReader(ImageFileFormat::JPEG, path, metadata);
}

std::unique_ptr<ImageRowWriter> CreateJpegRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options) {
    return WholeImageRowWriter(ImageFileFormat::JPEG, file, shape, displayName, options);
}

}  // namespace qhost

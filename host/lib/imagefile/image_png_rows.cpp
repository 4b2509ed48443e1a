// PNG rows: for now through the whole-image reader and writer.
#include "imagefile/image_format_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenPngRowReader(const std::string& path, ImageMetadata* metadata) {
    return WholeImageRowReader(ImageFileFormat::PNG, path, metadata);
}

std::unique_ptr<ImageRowWriter> CreatePngRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options) {
    return WholeImageRowWriter(ImageFileFormat::PNG, file, shape, displayName, options);
}

}  // namespace qhost

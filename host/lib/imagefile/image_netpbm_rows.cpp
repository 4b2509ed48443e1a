// Netpbm rows: for now through the whole-image reader and writer.
#include "imagefile/image_format_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenNetpbmRowReader(const std::string& path, ImageMetadata* metadata) {
    return WholeImageRowReader(DetectImageFileFormat(path), path, metadata);
}

std::unique_ptr<ImageRowWriter> CreateNetpbmRowWriter(ImageFileFormat format, const std::string& file,
                                                      const ImageShape& shape, const std::string& displayName,
                                                      const ImageWriteOptions& options) {
    return WholeImageRowWriter(format, file, shape, displayName, options);
}

}  // namespace qhost

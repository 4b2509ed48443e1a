// Netpbm rows: the readers and writers of image_netpbm_read.cpp and
// image_netpbm_write.cpp, held to the limit of one row.
#include "imagefile/image_format_rows.h"
#include "imagefile/image_netpbm_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenNetpbmRowReader(const std::string& path, ImageMetadata* metadata) {
    (void)metadata;  // netpbm files carry none
    return OpenNetpbmRows(path, ShapeLimit::Rows);
}

std::unique_ptr<ImageRowWriter> CreateNetpbmRowWriter(ImageFileFormat format, const std::string& file,
                                                      const ImageShape& shape, const std::string& displayName,
                                                      const ImageWriteOptions& options) {
    (void)options;  // nothing to carry; 16-bit originals come with the rows
    NetpbmKind kind = NetpbmKind::PGM;
    if (format == ImageFileFormat::PPM) kind = NetpbmKind::PPM;
    if (format == ImageFileFormat::PAM) kind = NetpbmKind::PAM;
    if (format == ImageFileFormat::PFM) kind = NetpbmKind::PFM;
    return CreateNetpbmRows(kind, file, shape, displayName);
}

}  // namespace qhost

// Each format's reader and writer of rows (see image_rows.h), chosen by
// OpenImageRowReader and CreateImageRowWriter. A format's pair lives in
// the files of that format.
#pragma once

#include <memory>
#include <string>

#include "imagefile/image_rows.h"

namespace qhost {

std::unique_ptr<ImageRowReader> OpenTiffRowReader(const std::string& path, ImageMetadata* metadata);
std::unique_ptr<ImageRowWriter> CreateTiffRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options);
std::unique_ptr<ImageRowReader> OpenPngRowReader(const std::string& path, ImageMetadata* metadata);
std::unique_ptr<ImageRowWriter> CreatePngRowWriter(const std::string& file, const ImageShape& shape,
                                                   const std::string& displayName, const ImageWriteOptions& options);
std::unique_ptr<ImageRowReader> OpenJpegRowReader(const std::string& path, ImageMetadata* metadata);
std::unique_ptr<ImageRowWriter> CreateJpegRowWriter(const std::string& file, const ImageShape& shape,
                                                    const std::string& displayName, const ImageWriteOptions& options);
std::unique_ptr<ImageRowReader> OpenNetpbmRowReader(const std::string& path, ImageMetadata* metadata);
// format is PGM, PPM, PAM or PFM.
std::unique_ptr<ImageRowWriter> CreateNetpbmRowWriter(ImageFileFormat format, const std::string& file,
                                                      const ImageShape& shape, const std::string& displayName,
                                                      const ImageWriteOptions& options);

}  // namespace qhost

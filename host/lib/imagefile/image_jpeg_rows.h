// JPEG files read and written a band of rows at a time; the whole-image
// ReadJpeg and WriteJpeg go through them too, holding the shape to the
// whole-image limit.
#pragma once

#include <memory>
#include <string>

#include "imagefile/image_rows.h"
#include "imagefile/image_shape_limit.h"

namespace qhost {

// Reads the header and its markers into metadata (when not null) and
// starts decoding. Throws ImageFileError.
std::unique_ptr<ImageRowReader> OpenJpegRows(const std::string& path, ImageMetadata* metadata, ShapeLimit limit);

// Creates the file and writes the header and the markers options.metadata
// holds; the shape must be one JPEG can hold. Throws ImageFileError.
std::unique_ptr<ImageRowWriter> CreateJpegRows(const std::string& file, const ImageShape& shape,
                                               const std::string& displayName, const ImageWriteOptions& options);

}  // namespace qhost

// PNG files read and written a band of rows at a time; the whole-image
// ReadPng and WritePng go through them too, holding the shape to the
// whole-image limit.
#pragma once

#include <memory>
#include <string>

#include "imagefile/image_rows.h"
#include "imagefile/image_shape_limit.h"

namespace qhost {

// Reads the header and the chunks before the image data into metadata
// (when not null). Throws ImageFileError.
std::unique_ptr<ImageRowReader> OpenPngRows(const std::string& path, ImageMetadata* metadata, ShapeLimit limit);

// Creates the file and writes the header and the chunks options.metadata
// holds; the shape must be one PNG can hold. Throws ImageFileError.
std::unique_ptr<ImageRowWriter> CreatePngRows(const std::string& file, const ImageShape& shape,
                                              const std::string& displayName, const ImageWriteOptions& options);

}  // namespace qhost

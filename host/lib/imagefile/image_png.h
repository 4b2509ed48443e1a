// PNG files through libpng.
//
// Reading: 8- and 16-bit greyscale, greyscale with alpha, RGB and RGBA;
// palette images are expanded to 8-bit RGB, greyscale below 8 bits to 8-bit
// greyscale, and a transparency chunk to an alpha channel. Colour profile
// and gamma chunks are ignored: samples are taken as stored.
// Writing: the same four layouts at 8 or 16 bits; 16-bit samples are mapped
// from the host's 0..32768 range to 0..65535.
#pragma once

#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_metadata.h"

namespace qhost {

// Throws ImageFileError. With extras, fills its metadata (but for EXIF, XMP
// and IPTC) and, for 16-bit images, the file's own samples.
ImageBuffer ReadPng(const std::string& path, ImageFileExtras* extras = nullptr);

// Why the image cannot be written as PNG, or an empty string.
std::string PngCannotHold(const ImageBuffer& image);

// Writes the image to path; messages name displayName. Throws ImageFileError.
void WritePng(const std::string& path, const ImageBuffer& image, const std::string& displayName,
              const ImageWriteOptions& options = {});

}  // namespace qhost

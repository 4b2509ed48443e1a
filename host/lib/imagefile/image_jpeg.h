// JPEG files through libjpeg (libjpeg-turbo).
//
// Reading: 8-bit greyscale, and YCbCr or RGB as 8-bit RGB, decoded with the
// library's exact integer transform; CMYK files are refused, and so is a
// file the library finds truncated or corrupt. The colour profile, the
// resolution of a JFIF header and an estimate of the quality are kept as
// metadata; the orientation stays a tag in the EXIF (it is not applied).
// Writing: 8-bit greyscale or RGB without alpha, at the options' quality,
// else the input's, else 92; the metadata goes into a JFIF header, APP1
// (EXIF, XMP), APP2 (colour profile) and APP13 (IPTC) segments.
#pragma once

#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_metadata.h"

namespace qhost {

constexpr int kDefaultJpegQuality = 92;

// Throws ImageFileError. With extras, fills its metadata but for EXIF, XMP
// and IPTC.
ImageBuffer ReadJpeg(const std::string& path, ImageFileExtras* extras = nullptr);

// Why the image cannot be written as JPEG, or an empty string.
std::string JpegCannotHold(const ImageBuffer& image);

// Writes the image to path; messages name displayName. Throws ImageFileError.
void WriteJpeg(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const ImageWriteOptions& options = {});

// The quality (1 to 100) whose standard luminance table is this one (64
// values in natural order), or 0 when none is close.
int EstimateJpegQuality(const uint16_t* luminanceTable);

}  // namespace qhost

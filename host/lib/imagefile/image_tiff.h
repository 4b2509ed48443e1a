// TIFF files through libtiff.
//
// Reading: single-page files only (a file of several pages is refused
// with the page count); 8- and 16-bit unsigned integer or
// 32-bit IEEE float samples; photometric MinIsBlack (greyscale), RGB,
// Separated with the CMYK ink set (4 inks), CIELab and ICCLab (not at 32
// bits); any number of extra samples, kept as alpha channels; contiguous or
// planar data in strips or tiles, with any compression libtiff decodes.
// Orientation tags are ignored (rows are taken top to bottom). Every strip
// or tile must hold data and lie within the file.
//
// Lab: 8-bit CIELab stores a* and b* as signed bytes; the host keeps them
// offset by 128 (a* = 0 is 128). 16-bit CIELab stores L as 0..65535 and a*,
// b* as signed 16-bit values; these are offset by 32768 to 0..65535 and,
// like every 16-bit sample, mapped to the host's 0..32768, so the neutral
// axis is 16384. ICCLab files already store a* and b* offset and are only
// mapped. Writing produces CIELab, the exact inverse.
//
// Writing: contiguous strips, keeping depth and colour model, compressed as
// the options or the input's metadata say (none, LZW or Deflate, with the
// input's predictor); extra channels are marked as unassociated alpha. The
// colour profile, resolution and chromaticities are written as tags, then
// EXIF, XMP and IPTC through exiv2.
//
// Both go a band of rows at a time (OpenTiffRowReader, CreateTiffRowWriter
// in image_format_rows.h); the whole-image functions here go through them.
#pragma once

#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_metadata.h"

namespace qhost {

// Throws ImageFileError. With extras, fills its metadata and, for 16-bit
// images, the file's own samples.
ImageBuffer ReadTiff(const std::string& path, ImageFileExtras* extras = nullptr);

// Why the image cannot be written as TIFF, or an empty string.
std::string TiffCannotHold(const ImageBuffer& image);

// Writes the image to path; messages name displayName. Throws ImageFileError.
void WriteTiff(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const ImageWriteOptions& options = {});

}  // namespace qhost

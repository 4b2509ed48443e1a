// EXIF, XMP and IPTC metadata through exiv2: read from any image file into
// plain blocks, and written into a TIFF file after its pixels. The PNG and
// JPEG writers place the blocks themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefile/image_metadata.h"

namespace qhost {

// Fills metadata.exif, .xmp and .iptc from the file. Metadata that cannot
// be parsed is left out: the pixels matter more. Returns a one-line
// description of what was left out and why, or an empty string.
std::string ReadEmbeddedMetadata(const std::string& path, ImageMetadata& metadata);

// Writes metadata.exif, .xmp and .iptc into the TIFF file at path, keeping
// the tags the file already has. Throws ImageFileError naming displayName.
void WriteEmbeddedMetadataToTiff(const std::string& path, const ImageMetadata& metadata,
                                 const std::string& displayName);

// The IPTC datasets as a Photoshop image resource block (a JPEG's APP13
// segment after "Photoshop 3.0\0").
std::vector<uint8_t> PhotoshopIptcBlock(const std::vector<uint8_t>& iptc);

}  // namespace qhost

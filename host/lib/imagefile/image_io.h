// imagefile/: reading and writing image files (TIFF, PNG, JPEG, netpbm) with
// what they carry besides their pixels, a band of rows at a time or whole,
// the temporary file that replaces a target only once complete, and the one
// error they throw.
//
// Reading and writing image files by content and by name.
//
// Formats: TIFF (.tif, .tiff), PNG (.png) and JPEG (.jpg, .jpeg) through
// libtiff, libpng and libjpeg, and the binary netpbm formats (.pgm, .ppm,
// .pam, .pfm). Every failure throws ImageFileError with a one-line message
// naming the file.
#pragma once

#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_error.h"
#include "imagefile/image_metadata.h"

namespace qhost {

enum class ImageFileFormat { TIFF, PNG, JPEG, PGM, PPM, PAM, PFM };

// "TIFF", "PNG", "PGM", ...
const char* ImageFileFormatName(ImageFileFormat format);

// The format of an existing file, from its first bytes (P5 PGM, P6 PPM,
// P7 PAM, Pf/PF PFM). Throws for an empty, unrecognised or unreadable file.
ImageFileFormat DetectImageFileFormat(const std::string& path);

// The output format named by the path's extension (case-insensitive);
// throws for an unknown extension.
ImageFileFormat ImageFileFormatForPath(const std::string& path);

// A pipe or a device: opened once and read as a stream, it cannot be
// sniffed and then opened again.
bool IsStreamPath(const std::string& path);

// Reads the image, choosing the format by the file's content. A pipe or a
// device is read once, as a stream.
ImageBuffer ReadImage(const std::string& path);

// Reads a file of a known format with the format's reader; with extras,
// what its reader carries besides the pixels (not EXIF, XMP and IPTC).
ImageBuffer ReadImageOfFormat(ImageFileFormat format, const std::string& path, ImageFileExtras* extras);

// Reads the image with what the file carries besides: its metadata (EXIF,
// XMP and IPTC through exiv2) and, for 16-bit images, the file's own
// samples. Metadata that cannot be parsed is left out and said in
// *unreadMetadata (when given) rather than refusing the image.
ImageBuffer ReadImage(const std::string& path, ImageFileExtras& extras, std::string* unreadMetadata = nullptr);

// Throws when WriteImage(path, image) would refuse the image before writing
// anything: unknown extension, a format that cannot hold the image (CMYK
// or float to PNG, alpha to PGM, ...), an inconsistent buffer.
// Returns the format the path names.
ImageFileFormat CheckImageWritable(const std::string& path, const ImageBuffer& image);
// The same for a format chosen by the caller; messages name `path`.
ImageFileFormat CheckImageWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& image);

// The same for an image that is written a band of rows at a time: only
// its shape is looked at (its pixel storage may be empty), and its size is
// not held against the whole-image limit.
ImageFileFormat CheckShapeWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& shape);

// Writes the image to file in the format; messages name displayName.
void WriteImageAs(ImageFileFormat format, const std::string& file, const ImageBuffer& image,
                  const std::string& displayName, const ImageWriteOptions& options = {});

// Writes the image in the format named by the extension. On failure a
// partly written file may remain: see WriteImageAtomically.
void WriteImage(const std::string& path, const ImageBuffer& image);

// Writes the image to a temporary file in the target's folder and renames
// it over the target only once it is completely written. On any failure the
// temporary file is removed and an existing target is left as it was.
void WriteImageAtomically(const std::string& path, const ImageBuffer& image);

}  // namespace qhost

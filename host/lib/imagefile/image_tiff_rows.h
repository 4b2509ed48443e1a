// The TIFF reader and writer of rows (see image_rows.h), as the whole-image
// ReadTiff and WriteTiff use them too.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "imagefile/image_rows.h"

namespace qhost {

// Which size limit the image is checked against when the file is opened:
// a whole image must fit in memory, rows read a band at a time need not.
enum class TiffReadLimit { Rows, WholeImage };

// Opens path (also its name in messages), checks the directory and every
// strip or tile, and fills metadata (when not null) with the tags it
// carries. Throws ImageFileError.
std::unique_ptr<ImageRowReader> OpenTiffRows(const std::string& path, ImageMetadata* metadata, TiffReadLimit limit);

// The bytes of image data a TIFF reader of rows holds between calls (its
// strip, tile and row buffers): bounded by the width, whatever the height.
size_t TiffReaderHeldBytes(const ImageRowReader& reader);

}  // namespace qhost

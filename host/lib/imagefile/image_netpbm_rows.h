// Netpbm files read and written a band of rows at a time; the whole-image
// ReadNetpbm and WriteNetpbm go through them too, holding the shape to the
// whole-image limit.
#pragma once

#include <memory>
#include <string>

#include "imagefile/image_netpbm.h"
#include "imagefile/image_rows.h"
#include "imagefile/image_shape_limit.h"

namespace qhost {

// Parses the header and checks the raster's shape and that the file holds
// all of it. Throws ImageFileError.
std::unique_ptr<ImageRowReader> OpenNetpbmRows(const std::string& path, ShapeLimit limit);

// Creates the file and writes the header; a PFM file is given its full
// size at once (its rows are stored bottom to top). The shape must be one
// the kind can hold. Throws ImageFileError.
std::unique_ptr<ImageRowWriter> CreateNetpbmRows(NetpbmKind kind, const std::string& file, const ImageShape& shape,
                                                 const std::string& displayName);

}  // namespace qhost

// The tags a TIFF file is written with: its layout, compression and
// predictor, and the metadata the input carried that TIFF keeps as tags.
#pragma once

#include <cstdint>

#include <tiffio.h>

#include "imagefile/image_metadata.h"
#include "imagefile/image_rows.h"

namespace qhost {

struct TiffEncoding {
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
};

// The photometric interpretation a file of the colour model is written with.
uint16_t PhotometricOf(ColorModel model);

// The options' compression, else the input's, else none; compressed data
// with the input's predictor where it suits the samples, else the usual one
// for them.
TiffEncoding EncodingFor(const ImageShape& shape, const ImageWriteOptions& options);

// The layout of contiguous strips of rowsPerStrip rows, the encoding and
// the orientation. False when libtiff refuses one.
bool SetImageFields(TIFF* tif, const ImageShape& shape, uint32_t rowsPerStrip, const TiffEncoding& encoding);

// The colour profile, resolution and chromaticities the input carried.
// False when libtiff refuses one.
bool SetMetadataFields(TIFF* tif, const ImageMetadata& metadata);

}  // namespace qhost

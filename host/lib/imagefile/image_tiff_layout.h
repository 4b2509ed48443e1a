// What the TIFF reader learns from a file's directory before it reads any
// image data: the layout of the samples (refusing what the host cannot
// hold), whether every strip or tile lies within the file, and the
// metadata kept as tags.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <tiffio.h>

#include "image/image_buffer.h"
#include "imagefile/image_metadata.h"
#include "imagefile/image_tiff_session.h"

namespace qhost {

struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    uint16_t compression = COMPRESSION_NONE;
    ColorModel model = ColorModel::Grey;
    bool signedAB = false;  // CIELab: a* and b* are two's complement
};

// The current directory's layout; throws ImageFileError naming path for
// what cannot be read.
TiffLayout ReadLayout(TIFF* tif, const std::string& path);

// Chooses between a short file and a decoding error after a failed read of
// the strip or tile with this index.
[[noreturn]] void ChunkFailure(TIFF* tif, const TiffSession& session, const std::string& path,
                               uint32_t chunk, int64_t fileSize);

// Tiles may reach past the image's edges, but a tile far larger than the
// image would let a small file claim a huge tile buffer: each side may be
// the image's side rounded up to the tile grid's unit of 16, or 1024 (a
// common tile size for small images), whichever is larger.
uint64_t LargestTileSide(uint32_t imageSide);

// Where the header says the first directory starts (0 when the header is
// unreadable); libtiff writes the directory last, so a cut file loses it.
uint64_t FirstDirectoryOffset(std::FILE* file);

// Every strip or tile the image needs must hold data and lie within the
// file. A directory whose offsets and counts are too few for its strips
// leaves libtiff with empty entries at offset 0, which it would read as
// image data: the file's own header.
void CheckChunks(TIFF* tif, const std::string& path, int64_t fileSize);

// The colour profile, resolution, chromaticities and compression of the
// directory being read.
void ReadTiffMetadata(TIFF* tif, const TiffLayout& layout, ImageMetadata& metadata);

}  // namespace qhost

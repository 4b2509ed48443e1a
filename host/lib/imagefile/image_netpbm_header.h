// The header of a binary netpbm file (P5, P6, P7, Pf, PF), parsed with a
// bounded reader: what the raster after it holds and how it is stored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_netpbm.h"

namespace qhost {

struct NetpbmLayout {
    NetpbmKind kind = NetpbmKind::PGM;
    int64_t width = 0;
    int64_t height = 0;
    int depth = 8;  // of the samples handed out: 8 up to maxval 255, 16 above, 32 for PFM
    ColorModel model = ColorModel::Grey;
    int alphaChannels = 0;
    unsigned maxval = 255;     // integer kinds
    bool swapFloats = false;   // PFM stored in the other byte order than the host's
};

// Reads the header from the start of the file, leaving the file at the
// first byte of the raster. Throws ImageFileError for a malformed,
// truncated or unsupported header (not for the raster's size: see
// CheckNetpbmRaster).
NetpbmLayout ReadNetpbmHeader(std::FILE* file, const std::string& path);

}  // namespace qhost

// Binary netpbm files, available on every build:
//   P5 PGM  greyscale            8 or 16 bits
//   P6 PPM  RGB                  8 or 16 bits
//   P7 PAM  TUPLTYPE GRAYSCALE, GRAYSCALE_ALPHA, RGB, RGB_ALPHA, CMYK,
//           CMYK_ALPHA           8 or 16 bits
//   Pf/PF PFM greyscale / RGB    32-bit float (the sign of the scale gives
//           the byte order: negative little-endian; its size is ignored;
//           rows bottom to top)
// Reading accepts any maxval from 1 to 65535: maxval 255 and 65535 are
// taken as they are, other maxvals are rescaled to the full range of the
// depth they need (up to 255: 8 bits, above: 16 bits) with rounding; a
// sample above the maxval is an error. Writing uses maxval 255 or 65535.
// 16-bit file samples are converted to and from the host's 0..32768 range.
// The plain (ASCII) formats P1 to P3 and the bitmap P4 are refused.
#pragma once

#include <string>

#include <vector>

#include "image/image_buffer.h"
#include "imagefile/image_metadata.h"

namespace qhost {

enum class NetpbmKind { PGM, PPM, PAM, PFM };

// Reads a P5, P6, P7, Pf or PF file; throws ImageFileError.
// With extras, 16-bit files' own samples are kept there.
ImageBuffer ReadNetpbm(const std::string& path, ImageFileExtras* extras = nullptr);

// Why the image cannot be written as this kind, or an empty string.
std::string NetpbmCannotHold(const ImageBuffer& image, NetpbmKind kind);

// Writes the image to path; messages name displayName (the final name when
// path is a temporary file). Throws ImageFileError.
// With original16 (a 16-bit image's file samples as read), samples left as
// they were read are written with their original values.
void WriteNetpbm(const std::string& path, const ImageBuffer& image, NetpbmKind kind,
                 const std::string& displayName, const std::vector<uint16_t>* original16 = nullptr);

}  // namespace qhost

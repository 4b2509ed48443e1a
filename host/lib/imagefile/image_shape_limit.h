// The size limit a reader or writer holds an image's shape to: an image
// held whole in memory may not exceed kMaxImageBytes, one that is read or
// written a band of rows at a time only the limit of one row.
#pragma once

#include <cstdint>
#include <string>

#include "image/image_buffer.h"

namespace qhost {

enum class ShapeLimit { Rows, WholeImage };

inline std::string ShapeProblem(ShapeLimit limit, int64_t width, int64_t height, int depth, ColorModel model,
                                int alphaChannels) {
    return limit == ShapeLimit::WholeImage ? ImageLayoutProblem(width, height, depth, model, alphaChannels)
                                           : RowLayoutProblem(width, height, depth, model, alphaChannels);
}

}  // namespace qhost

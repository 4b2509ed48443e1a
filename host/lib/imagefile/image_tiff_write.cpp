// Writing a whole TIFF file: through the writer of rows (see
// image_tiff_row_writer.cpp).
#include "imagefile/image_error.h"
#include "imagefile/image_format_rows.h"
#include "imagefile/image_tiff.h"

namespace qhost {

// Empty means the TIFF writer can hold the image; otherwise the text is the error reason. Only
// 32-bit Lab is refused here.
std::string TiffCannotHold(const ImageBuffer& image) {
    if (image.depth == 32 && image.model == ColorModel::Lab)
        return "TIFF output of 32-bit float Lab images is not supported";
    return {};
}

// Both checks run before CreateTiffRowWriter, so an invalid or unwritable image throws
// ImageFileError before this function opens anything.
void WriteTiff(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const ImageWriteOptions& options) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = TiffCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);
    const std::unique_ptr<ImageRowWriter> writer = CreateTiffRowWriter(path, ShapeOf(image), displayName, options);
    WriteAllRows(*writer, image, options.original16);
}

}  // namespace qhost

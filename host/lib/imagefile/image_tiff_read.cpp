// Reading a whole TIFF file: through the reader of rows (see
// image_tiff_row_reader.cpp), in one call for every row, so that
// uncompressed strips are read on several threads straight into the image.
#include "imagefile/image_error.h"
#include "imagefile/image_tiff.h"
#include "imagefile/image_tiff_rows.h"

namespace qhost {

ImageBuffer ReadTiff(const std::string& path, ImageFileExtras* extras) {
    std::unique_ptr<ImageRowReader> reader =
        OpenTiffRows(path, extras != nullptr ? &extras->metadata : nullptr, TiffReadLimit::WholeImage);
    const ImageShape& shape = reader->shape();
    ImageBuffer image = MakeImageBuffer(shape.width, shape.height, shape.depth, shape.model, shape.alphaChannels);
    uint16_t* originals = nullptr;
    if (extras != nullptr && image.depth == 16) {
        extras->original16.resize(image.sampleCount());
        originals = extras->original16.data();
    }
    reader->ReadRows(image.row(0), originals, image.height);
    reader->Finish(extras != nullptr ? &extras->metadata : nullptr);
    return image;
}

}  // namespace qhost

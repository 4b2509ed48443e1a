// A selection mask read from its file as the filter goes, never held
// whole: a first pass finds the bounds of what it selects, then its rows
// are decoded as requests reach them and dropped once passed. A request
// above the rows held reads the file again from its top.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "imagefile/image_rows.h"

namespace qhost {

class StreamedMask final : public MaskRows {
public:
    explicit StreamedMask(std::string path);
    std::string Prepare(int32_t top, int32_t bottom) override;
    const uint8_t* Row(int32_t y) override;

private:
    std::string path_;
    std::unique_ptr<ImageRowReader> reader_;
    int32_t width_ = 0;
    int32_t next_ = 0;   // the reader's next row
    int32_t first_ = 0;  // rows first_ .. next_ - 1 are in rows_
    std::vector<uint8_t> rows_;
};

// A selection of the greyscale mask in `path` for an image of width x
// height: checks it as MaskSelection does (std::runtime_error) and finds
// its bounds; ImageFileError when the file cannot be read.
Selection StreamedMaskSelection(const std::string& path, int32_t width, int32_t height);

}  // namespace qhost

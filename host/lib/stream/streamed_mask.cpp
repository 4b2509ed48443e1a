/*
 * Reads a greyscale mask file band by band. StreamedMaskSelection makes one full pass to check the
 * shape and find the box of nonzero pixels, then hands out a StreamedMask that opens the file
 * again and keeps only the rows from the last request's top to the reader's position. Prepare must
 * cover a row before Row returns it.
 */
#include "stream/streamed_mask.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qhost {

namespace {

void CheckMaskShape(const ImageShape& mask, int32_t width, int32_t height) {
    if (mask.width != width || mask.height != height)
        throw std::runtime_error("the mask is " + std::to_string(mask.width) + "x" + std::to_string(mask.height) +
                                 ", the image " + std::to_string(width) + "x" + std::to_string(height));
    if (mask.model != ColorModel::Grey || mask.depth != 8 || mask.alphaChannels != 0)
        throw std::runtime_error("the mask must be an 8-bit greyscale image without alpha");
}

}  // namespace

StreamedMask::StreamedMask(std::string path) : path_(std::move(path)) {}

std::string StreamedMask::Prepare(int32_t top, int32_t bottom) {
    try {
        // The reader only moves forward, so a request starting above the first row held opens the
        // file again, starting from row 0 with nothing held.
        if (!reader_ || top < first_) {
            reader_ = OpenImageForRows(path_, nullptr);
            width_ = reader_->shape().width;
            next_ = first_ = 0;
            rows_.clear();
        }
        // Rows above the request are dropped; the rest move to the front.
        if (top > first_) {
            // Example: with rows 0..99 held (first_ 0, next_ 100), a request from 60 keeps 40
            // rows, moved to the front, and sets first_ to 60; a request from 150 keeps none, sets
            // first_ to 100, and the loop below skips 50 rows.
            const int32_t keep = std::max(0, next_ - top);
            if (keep > 0)
                std::memmove(rows_.data(), rows_.data() + size_t(top - first_) * size_t(width_),
                             size_t(keep) * size_t(width_));
            rows_.resize(size_t(keep) * size_t(width_));
            first_ = std::min(top, next_);
        }
        // Rows between the reader and the request are read and passed over.
        std::vector<uint8_t> skipped;
        while (next_ < top) {
            const int32_t n = std::min(top - next_, 256);
            skipped.resize(size_t(n) * size_t(width_));
            reader_->ReadRows(skipped.data(), nullptr, n);
            next_ += n;
            first_ = next_;
        }
        if (bottom > next_) {
            const size_t held = rows_.size();
            rows_.resize(held + size_t(bottom - next_) * size_t(width_));
            reader_->ReadRows(rows_.data() + held, nullptr, bottom - next_);
            next_ = bottom;
        }
    } catch (const std::exception& e) {
        // Failures come back as text for the caller rather than as exceptions.
        return "the mask " + std::string(e.what());
    }
    return {};
}

// No bounds check: y must lie between the last Prepare's top and bottom; each row is width_ bytes,
// one per pixel.
const uint8_t* StreamedMask::Row(int32_t y) { return rows_.data() + size_t(y - first_) * size_t(width_); }

Selection StreamedMaskSelection(const std::string& path, int32_t width, int32_t height) {
    std::unique_ptr<ImageRowReader> reader = OpenImageForRows(path, nullptr);
    CheckMaskShape(reader->shape(), width, height);
    int32_t top = height, left = width, bottom = 0, right = 0;
    const int32_t band = RowsPerBand(reader->shape());
    std::vector<uint8_t> rows(size_t(band) * size_t(width));
    for (int32_t y0 = 0; y0 < height; y0 += band) {
        const int32_t n = std::min(band, height - y0);
        reader->ReadRows(rows.data(), nullptr, n);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* row = rows.data() + size_t(i) * size_t(width);
            for (int32_t x = 0; x < width; ++x) {
                if (row[x] == 0) continue;
                top = std::min(top, y0 + i);
                bottom = std::max(bottom, y0 + i + 1);
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
    }
    reader->Finish(nullptr);
    // bottom stays 0 only when no pixel was nonzero; otherwise the box is half-open: a single
    // nonzero pixel at x 3, y 7 gives top 7, left 3, bottom 8, right 4.
    if (bottom == 0) throw std::runtime_error("the mask selects nothing");
    Selection s;
    s.bounds = VRect{top, left, bottom, right};
    // Only the path is kept: the reader above is finished, and StreamedMask opens the file afresh
    // when rows are asked for.
    s.maskRows = std::make_shared<StreamedMask>(path);
    return s;
}

}  // namespace qhost

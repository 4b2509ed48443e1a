// Helpers of the tests of reading and writing a band of rows at a time:
// reading a file through its row reader in bands of a chosen size, writing
// one through its row writer likewise, and how much heap a reader or
// writer holds while it works.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"
#include "imagefile/image_metadata.h"
#include "imagefile/image_rows.h"

namespace bands_test {

// Band sizes that do not divide the test images' heights; 0 is all rows.
constexpr int32_t kBandSizes[] = {1, 7, 0};

struct Decoded {
    qhost::ImageBuffer image;
    std::vector<uint16_t> originals;  // 16-bit images only
    qhost::ImageMetadata metadata;    // as the format's reader fills it
};

// Through the row reader, `band` rows at a time (0: all at once).
Decoded ReadInBands(const std::string& path, int32_t band);
// Through the whole-image reader.
Decoded ReadWhole(const std::string& path);
// Pixels, shape and originals.
::testing::AssertionResult SameDecoding(const Decoded& expected, const Decoded& actual);

// Through the row writer, `band` rows at a time (0: all at once).
void WriteInBands(qhost::ImageFileFormat format, const std::string& path, const qhost::ImageBuffer& image,
                  const std::vector<uint16_t>* originals, int32_t band, const qhost::ImageWriteOptions& options = {});

// The most heap (beyond what was in use before) held while a row reader
// reads the file in bands of 7 rows, or a row writer writes an image of
// the shape likewise; -1 where the C library cannot tell.
int64_t PeakHeapWhileReading(const std::string& path);
int64_t PeakHeapWhileWriting(qhost::ImageFileFormat format, const std::string& path, const qhost::ImageShape& shape);

}  // namespace bands_test

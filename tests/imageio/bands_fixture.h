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
#include "imageio_fixture.h"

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

// Expects each file read in bands of each of kBandSizes to give what the
// whole-image reader gives.
void ExpectBandsReadAsWhole(const std::vector<std::string>& files);

// Writes the image whole and in bands of each of kBandSizes (files named
// after `name` in the folder) and expects the same bytes; returns them.
std::vector<uint8_t> ExpectBandsWrittenAsWhole(qhost::ImageFileFormat format, const imageio_test::ScratchFolder& folder,
                                               const std::string& name, const qhost::ImageBuffer& image,
                                               const qhost::ImageWriteOptions& options);

// 16-bit file values the nearest one would not give back: for each host
// sample the other file value read as it, where there is one.
std::vector<uint16_t> OtherOriginals(const qhost::ImageBuffer& image);

// Reads the file in bands of 7 rows until one fails: the message of its
// ImageFileError ("(no error)" when none fails) and, in *firstRow, the
// first row of the band that failed.
std::string FirstFailingBand(const std::string& path, int32_t* firstRow);

// Writes the image to path whole, cuts the file in half and expects it to
// read well in bands up to a band at or after `goodRows`, which fails as
// truncated.
void ExpectCutFileFailsAtALaterBand(const qhost::ImageBuffer& image, const std::string& path, int32_t goodRows);

// Gives a new writer the image's first `rows` rows and destroys it without
// Finish.
void AbandonWriter(qhost::ImageFileFormat format, const std::string& path, const qhost::ImageBuffer& image,
                   int32_t rows);

// Pattern images of the shape at the two heights, written whole, then read
// and written in bands of 7 rows: expects the tall image's peaks of heap
// within 8 kB of the short one's (stdio allocates a file's buffer at its
// first transfer, whenever that falls) and below `bound`. False when the C
// library cannot tell how much heap is in use.
bool ExpectHeapIndependentOfHeight(qhost::ImageFileFormat format, const imageio_test::ScratchFolder& folder,
                                   const std::string& extension, const qhost::ImageShape& shape,
                                   int32_t shortHeight, int32_t tallHeight, int64_t bound);

}  // namespace bands_test

/*
 * Reads and writes image files a band of rows at a time through the row reader and writer, moving
 * top to bottom with the last band shorter, and compares the results with the whole-image reader
 * and writer. 16-bit images carry a second array of original file samples, offset by the same row
 * as the pixels. Heap use is measured with glibc's mallinfo2 against a baseline taken after the
 * test's own buffers exist and before the reader or writer is created, and the peak is sampled
 * after every band and after Finish. Where the heap cannot be counted, the measuring helpers
 * return -1 and their callers skip.
 */
#include "bands_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagefile/image_depth16.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace qhost;

namespace bands_test {

namespace {

// The sum of bytes in ordinary allocated blocks and in separately mapped ones, so that large
// blocks count too.
int64_t HeapInUse() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);  // small blocks and mapped ones
#else
    return -1;
#endif
}

// False where the heap in use cannot be told, or is not what the C
// library's allocator counts (a sanitizer's allocator reports nothing).
bool HeapIsCounted() {
    // Allocates and fills a 1 MiB block as a probe; the count must rise by at least the block's
    // size.
    const int64_t before = HeapInUse();
    if (before < 0) return false;
    std::vector<uint8_t> block(size_t(1) << 20, 1);
#if defined(__GNUC__)
    // The empty asm takes the block's address and clobbers memory, so the compiler cannot drop the
    // allocation.
    asm volatile("" : : "r"(block.data()) : "memory");  // the block must exist
#endif
    return HeapInUse() - before >= int64_t(block.size());
}

ImageBuffer ShapedLike(const ImageShape& shape) {
    return MakeImageBuffer(shape.width, shape.height, shape.depth, shape.model, shape.alphaChannels);
}

}  // namespace

// A band of 0 reads the whole image in one call. For example, height 20 with band 7 reads 7, 7 and
// 6 rows at y = 0, 7 and 14. The originals array exists only for 16-bit images; otherwise the
// reader gets a null pointer. Finish comes after the last band and completes the metadata.
Decoded ReadInBands(const std::string& path, int32_t band) {
    Decoded decoded;
    std::unique_ptr<ImageRowReader> reader =
        OpenImageRowReader(DetectImageFileFormat(path), path, &decoded.metadata);
    const ImageShape& shape = reader->shape();
    decoded.image = ShapedLike(shape);
    if (shape.depth == 16) decoded.originals.assign(decoded.image.sampleCount(), 0);
    const int32_t step = band > 0 ? band : shape.height;
    for (int32_t y = 0; y < shape.height; y += step) {
        const int32_t rows = std::min(step, shape.height - y);
        reader->ReadRows(decoded.image.row(y),
                         decoded.originals.empty() ? nullptr : decoded.originals.data() + size_t(y) * shape.rowSamples(),
                         rows);
    }
    reader->Finish(&decoded.metadata);
    return decoded;
}

// The originals and metadata are moved out of the extras that ReadImageOfFormat fills.
Decoded ReadWhole(const std::string& path) {
    ImageFileExtras extras;
    Decoded decoded;
    decoded.image = ReadImageOfFormat(DetectImageFileFormat(path), path, &extras);
    decoded.originals = std::move(extras.original16);
    decoded.metadata = std::move(extras.metadata);
    return decoded;
}

::testing::AssertionResult SameDecoding(const Decoded& expected, const Decoded& actual) {
    // Checks the shape first, so that the row comparison never reads past a smaller buffer. It
    // then compares each row's bytes, and finally the originals, which must match exactly,
    // including both being empty.
    const ImageBuffer& a = expected.image;
    const ImageBuffer& b = actual.image;
    if (a.width != b.width || a.height != b.height || a.depth != b.depth || a.model != b.model ||
        a.alphaChannels != b.alphaChannels)
        return ::testing::AssertionFailure() << "shape " << b.width << "x" << b.height << " depth " << b.depth
                                             << ", expected " << a.width << "x" << a.height << " depth " << a.depth;
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(a.row(y), b.row(y), a.rowBytes()) != 0) return ::testing::AssertionFailure() << "row " << y << " differs";
    if (expected.originals != actual.originals) return ::testing::AssertionFailure() << "the originals differ";
    return ::testing::AssertionSuccess();
}

// The same band stepping as ReadInBands. The originals pointer is offset by y rows of samples, or
// null when there are none.
void WriteInBands(ImageFileFormat format, const std::string& path, const ImageBuffer& image,
                  const std::vector<uint16_t>* originals, int32_t band, const ImageWriteOptions& options) {
    const ImageShape shape = ShapeOf(image);
    std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(format, path, shape, path, options);
    const int32_t step = band > 0 ? band : shape.height;
    for (int32_t y = 0; y < shape.height; y += step) {
        const int32_t rows = std::min(step, shape.height - y);
        writer->WriteRows(image.row(y), originals != nullptr ? originals->data() + size_t(y) * shape.rowSamples() : nullptr,
                          rows);
    }
    writer->Finish();
}

// The band buffers get their capacity (1 MiB and 512 Ki samples) before the baseline. Resizing
// them to 7 rows later then adds no heap, as long as 7 rows fit in that capacity. HeapIsCounted's
// probe block is already freed when the baseline is taken.
int64_t PeakHeapWhileReading(const std::string& path) {
    const ImageFileFormat format = DetectImageFileFormat(path);
    std::vector<uint8_t> band;
    std::vector<uint16_t> originals;
    band.reserve(size_t(1) << 20);
    originals.reserve(size_t(1) << 19);
    if (!HeapIsCounted()) return -1;
    const int64_t before = HeapInUse();
    int64_t peak = 0;
    {
        // The reader is built inside the baseline so that all of its heap counts. The scope ends
        // after the last sample, so its destruction is not measured.
        std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(format, path, nullptr);
        const ImageShape& shape = reader->shape();
        band.resize(7 * shape.rowBytes());
        originals.resize(7 * shape.rowSamples());
        for (int32_t y = 0; y < shape.height; y += 7) {
            reader->ReadRows(band.data(), originals.data(), std::min(7, shape.height - y));
            peak = std::max(peak, HeapInUse() - before);
        }
        reader->Finish(nullptr);
        peak = std::max(peak, HeapInUse() - before);
    }
    return peak;
}

// The 7-row band is allocated before the baseline. The same rows are written at every step, since
// only the heap matters here, and the last call passes fewer rows.
int64_t PeakHeapWhileWriting(ImageFileFormat format, const std::string& path, const ImageShape& shape) {
    ImageShape bandShape = shape;
    bandShape.height = 7;
    const ImageBuffer band = ShapedLike(bandShape);
    if (!HeapIsCounted()) return -1;
    const int64_t before = HeapInUse();
    int64_t peak = 0;
    {
        std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(format, path, shape, path);
        for (int32_t y = 0; y < shape.height; y += 7) {
            writer->WriteRows(band.pixels.data(), nullptr, std::min(7, shape.height - y));
            peak = std::max(peak, HeapInUse() - before);
        }
        writer->Finish();
    }
    return peak;
}

void ExpectBandsReadAsWhole(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const Decoded whole = ReadWhole(file);
        for (int32_t band : kBandSizes) {
            SCOPED_TRACE(file + " in bands of " + std::to_string(band));
            EXPECT_TRUE(SameDecoding(whole, ReadInBands(file, band)));
        }
    }
}

// For example, name "a.tif" gives "whole_a.tif", then "1_a.tif", "7_a.tif" and "0_a.tif". Each
// must match the whole file byte for byte, and the options' original16 is passed to the banded
// writer as well.
std::vector<uint8_t> ExpectBandsWrittenAsWhole(ImageFileFormat format, const imageio_test::ScratchFolder& folder,
                                               const std::string& name, const ImageBuffer& image,
                                               const ImageWriteOptions& options) {
    const std::string whole = folder.file("whole_" + name);
    WriteImageAs(format, whole, image, whole, options);
    const std::vector<uint8_t> expected = imageio_test::ReadBytes(whole);
    for (int32_t band : kBandSizes) {
        const std::string banded = folder.file(std::to_string(band) + "_" + name);
        WriteInBands(format, banded, image, options.original16, band, options);
        EXPECT_EQ(imageio_test::ReadBytes(banded), expected) << name << " in bands of " << band;
    }
    return expected;
}

// Reads each 2-byte host sample in native order, takes its nearest file value and flips the lowest
// bit. The flipped value is kept only if it reads back as the same host sample. For example, host
// 1 gives nearest file value 2 and other value 3, which reads back as 2, so the entry stays 2.
std::vector<uint16_t> OtherOriginals(const ImageBuffer& image) {
    std::vector<uint16_t> originals(image.sampleCount());
    for (size_t i = 0; i < originals.size(); ++i) {
        uint16_t host;
        std::memcpy(&host, image.pixels.data() + 2 * i, 2);
        const uint16_t nearest = FileFromHost16(host);
        const uint16_t other = uint16_t(nearest ^ 1);
        originals[i] = HostFromFile16(other) == host ? other : nearest;
    }
    return originals;
}

// *firstRow is set before each band, so on failure it holds that band's top row. When every band
// reads, it is set to the height.
std::string FirstFailingBand(const std::string& path, int32_t* firstRow) {
    std::unique_ptr<ImageRowReader> reader = OpenImageRowReader(DetectImageFileFormat(path), path, nullptr);
    const ImageShape& shape = reader->shape();
    std::vector<uint8_t> band(7 * shape.rowBytes());
    std::vector<uint16_t> originals(7 * shape.rowSamples());
    for (int32_t y = 0; y < shape.height; y += 7) {
        *firstRow = y;
        const std::string error = imageio_test::ErrorOf(
            [&] { reader->ReadRows(band.data(), originals.data(), std::min(7, shape.height - y)); });
        if (error != "(no error)") return error;
    }
    *firstRow = shape.height;
    return "(no error)";
}

// Halving the file must leave at least goodRows readable. The first failure must also come before
// the last row, so the truncation is found during the bands and not only at the end.
void ExpectCutFileFailsAtALaterBand(const ImageBuffer& image, const std::string& path, int32_t goodRows) {
    WriteImage(path, image);
    std::vector<uint8_t> bytes = imageio_test::ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    imageio_test::WriteBytes(path, bytes);
    int32_t firstRow = 0;
    const std::string error = FirstFailingBand(path, &firstRow);
    EXPECT_NE(error.find("is truncated"), std::string::npos) << error;
    EXPECT_GE(firstRow, goodRows);
    EXPECT_LT(firstRow, image.height);
}

// The writer goes out of scope after the first rows without Finish, so its destructor alone deals
// with the unfinished file.
void AbandonWriter(ImageFileFormat format, const std::string& path, const ImageBuffer& image, int32_t rows) {
    std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(format, path, ShapeOf(image), path);
    writer->WriteRows(image.pixels.data(), nullptr, rows);
}

// Index 0 is the short image and index 1 the tall one. Each is written whole, and the writing
// measure then writes again over the same path. A negative reading means the heap is not counted,
// and the function returns before any expectation. Each tall peak may exceed the short one by at
// most 8 KiB.
bool ExpectHeapIndependentOfHeight(ImageFileFormat format, const imageio_test::ScratchFolder& folder,
                                   const std::string& extension, const ImageShape& shape, int32_t shortHeight,
                                   int32_t tallHeight, int64_t bound) {
    int64_t reading[2] = {}, writing[2] = {};
    const int32_t heights[2] = {shortHeight, tallHeight};
    for (int i = 0; i < 2; ++i) {
        const ImageBuffer image =
            imageio_test::PatternImage(shape.width, heights[i], shape.depth, shape.model, shape.alphaChannels);
        const std::string path = folder.file("heap" + std::to_string(i) + "." + extension);
        WriteImageAs(format, path, image, path);
        reading[i] = PeakHeapWhileReading(path);
        writing[i] = PeakHeapWhileWriting(format, path, ShapeOf(image));
    }
    if (reading[0] < 0) return false;
    EXPECT_LE(reading[1], reading[0] + 8 * 1024) << "reading, " << shortHeight << " rows: " << reading[0];
    EXPECT_LE(writing[1], writing[0] + 8 * 1024) << "writing, " << shortHeight << " rows: " << writing[0];
    EXPECT_LT(reading[1], bound);
    EXPECT_LT(writing[1], bound);
    return true;
}

}  // namespace bands_test

// Reading binary netpbm files a band of rows at a time: the header is parsed
// at open and the raster checked against the file's remaining size; rows are
// read straight into the caller's band and their samples converted in place.
// PFM stores its rows bottom to top: a band is read from where it lies (the
// reader is always given a regular file, never a pipe), its rows in turn.
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_netpbm_header.h"
#include "imagefile/image_netpbm_rows.h"

namespace qhost {

namespace {

// Checks the shape and that the file holds the whole raster.
void CheckRaster(std::FILE* file, const std::string& path, const NetpbmLayout& layout, ShapeLimit limit) {
    if (layout.width == 0 || layout.height == 0)
        throw ImageFileError::Problem(path, "image has zero size (" + std::to_string(layout.width) + " x " +
                                                std::to_string(layout.height) + ")");
    const std::string problem =
        ShapeProblem(limit, layout.width, layout.height, layout.depth, layout.model, layout.alphaChannels);
    if (!problem.empty()) throw ImageFileError::Problem(path, problem);
    const uint64_t needed = ImageByteSize(layout.width, layout.height, layout.depth,
                                          ColorChannelsOf(layout.model) + layout.alphaChannels);
    const int64_t remaining = RemainingBytes(file);
    if (remaining >= 0 && uint64_t(remaining) < needed) throw ImageFileError::Truncated(path);
}

[[noreturn]] void SampleAboveMaxval(const std::string& path, unsigned value, unsigned maxval) {
    throw ImageFileError::Problem(path, "sample value " + std::to_string(value) + " exceeds maxval " +
                                            std::to_string(maxval));
}

// Samples of up to maxval 255, one byte each, brought to 0..255.
void Rescale8(uint8_t* samples, size_t count, unsigned maxval, const std::string& path) {
    if (maxval == 255) return;
    for (size_t i = 0; i < count; ++i) {
        if (samples[i] > maxval) SampleAboveMaxval(path, samples[i], maxval);
        samples[i] = uint8_t((samples[i] * 255u + maxval / 2) / maxval);
    }
}

// Big-endian two-byte samples, in place, to the host's 16-bit range; the
// file values (rescaled to 0..65535) go to originals when not null.
void Convert16(uint8_t* bytes, size_t count, unsigned maxval, uint16_t* originals, const std::string& path) {
    auto* samples = reinterpret_cast<uint16_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        unsigned value = (unsigned(bytes[2 * i]) << 8) | bytes[2 * i + 1];
        if (maxval != 65535) {
            if (value > maxval) SampleAboveMaxval(path, value, maxval);
            value = (value * 65535u + maxval / 2) / maxval;
        }
        if (originals != nullptr) originals[i] = uint16_t(value);
        samples[i] = HostFromFile16(uint16_t(value));
    }
}

void SwapFloatBytes(uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

class NetpbmRowReader final : public ImageRowReader {
public:
    NetpbmRowReader(UniqueFile file, std::string path, const NetpbmLayout& layout)
        : file_(std::move(file)), path_(std::move(path)), layout_(layout) {
        shape_.width = int32_t(layout.width);
        shape_.height = int32_t(layout.height);
        shape_.depth = layout.depth;
        shape_.model = layout.model;
        shape_.alphaChannels = layout.alphaChannels;
        rasterStart_ = TellFile(file_.get());
        if (rasterStart_ < 0) throw ImageFileError::System("read", path_, errno);
    }

    void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) override {
        if (count < 0 || count > shape_.height - next_) throw std::logic_error("rows read past the end of the image");
        const size_t rowBytes = shape_.rowBytes();
        const size_t bytes = size_t(count) * rowBytes;
        if (layout_.kind == NetpbmKind::PFM) {
            ReadPfmBand(rows, count, rowBytes);
        } else {
            ReadExactly(file_.get(), rows, bytes, path_);
            const size_t samples = size_t(count) * shape_.rowSamples();
            if (shape_.depth == 8)
                Rescale8(rows, samples, layout_.maxval, path_);
            else
                Convert16(rows, samples, layout_.maxval, originals, path_);
        }
        next_ += count;
    }

private:
    // The band's rows lie together in the file, the lowest first: one seek,
    // then each row read straight to its place.
    void ReadPfmBand(uint8_t* rows, int32_t count, size_t rowBytes) {
        const int64_t firstFileRow = int64_t(shape_.height) - next_ - count;
        errno = 0;
        if (!SeekFile(file_.get(), rasterStart_ + firstFileRow * int64_t(rowBytes), SEEK_SET))
            throw ImageFileError::System("read", path_, errno);
        for (int32_t y = count - 1; y >= 0; --y) ReadExactly(file_.get(), rows + size_t(y) * rowBytes, rowBytes, path_);
        if (layout_.swapFloats) SwapFloatBytes(rows, size_t(count) * rowBytes);
    }

    UniqueFile file_;
    std::string path_;
    NetpbmLayout layout_;
    int64_t rasterStart_ = 0;
    int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ImageRowReader> OpenNetpbmRows(const std::string& path, ShapeLimit limit) {
    UniqueFile file = OpenForReading(path);
    const NetpbmLayout layout = ReadNetpbmHeader(file.get(), path);
    CheckRaster(file.get(), path, layout, limit);
    return std::make_unique<NetpbmRowReader>(std::move(file), path, layout);
}

ImageBuffer ReadNetpbm(const std::string& path, ImageFileExtras* extras) {
    const std::unique_ptr<ImageRowReader> reader = OpenNetpbmRows(path, ShapeLimit::WholeImage);
    return ReadAllRows(*reader, path, nullptr, extras != nullptr ? &extras->original16 : nullptr);
}

}  // namespace qhost

// Writing JPEG files a band of rows at a time. As in reading, the functions
// that call setjmp hold only plain data; the segments and the file belong
// to the writer. Every marker goes before the image data: a JPEG has no
// place for metadata after it, so what the metadata gains by Finish is not
// written.
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imagefile/image_embedded_metadata.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_jpeg.h"
#include "imagefile/image_jpeg_error.h"
#include "imagefile/image_jpeg_rows.h"

namespace qhost {

namespace {

// A marker segment holds at most 65533 bytes after its length.
constexpr size_t kMaxSegmentBytes = 65533;

// A marker and its payload for jpeg_write_marker; data points into a buffer owned by the writer's
// constructor, which must stay alive until StartEncoding has written the segment.
struct Segment {
    int marker;
    const JOCTET* data;
    unsigned int bytes;
};

// Plain data for the setjmp functions, as in reading; created tells JpegWriteHandle whether
// jpeg_create_compress ran.
struct JpegWriteState {
    jpeg_compress_struct info;
    JpegErrorState error;
    bool created = false;
};

// What StartEncoding needs besides the shape; segments points to segmentCount entries.
struct JpegSettings {
    int quality = kDefaultJpegQuality;
    const ImageMetadata* metadata = nullptr;
    const Segment* segments = nullptr;
    size_t segmentCount = 0;
};

// A density outside 1..65535 leaves the header at the library's defaults. Others round to the
// nearest integer, so 299.6 becomes 300, and a unit other than inch or centimetre is written as 0,
// an aspect ratio.
void SetDensity(jpeg_compress_struct& info, const ImageResolution& r) {
    if (r.x < 1 || r.y < 1 || r.x > 65535 || r.y > 65535) return;
    info.density_unit = r.unit == ResolutionUnit::Inch ? 1 : r.unit == ResolutionUnit::Centimetre ? 2 : 0;
    info.X_density = UINT16(r.x + 0.5);
    info.Y_density = UINT16(r.y + 0.5);
}

// The library needs this order: colour space and component count before jpeg_set_defaults, then
// quality and density, then jpeg_start_compress, then the extra markers before the first scanline.
// jpeg_set_quality with TRUE keeps the table values baseline. jpeg_write_icc_profile splits the
// profile over as many APP2 segments as it needs.
bool StartEncoding(JpegWriteState* state, std::FILE* file, const ImageShape* shape, const JpegSettings* settings) {
    if (setjmp(state->error.jump)) return false;
    jpeg_create_compress(&state->info);
    state->created = true;
    jpeg_stdio_dest(&state->info, file);
    state->info.image_width = JDIMENSION(shape->width);
    state->info.image_height = JDIMENSION(shape->height);
    state->info.input_components = shape->channels();
    state->info.in_color_space = shape->model == ColorModel::Grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&state->info);
    jpeg_set_quality(&state->info, settings->quality, TRUE);
    state->info.dct_method = JDCT_ISLOW;
    const ImageMetadata* metadata = settings->metadata;
    if (metadata != nullptr && metadata->resolution) SetDensity(state->info, *metadata->resolution);
    jpeg_start_compress(&state->info, TRUE);
    for (size_t i = 0; i < settings->segmentCount; ++i) {
        const Segment& s = settings->segments[i];
        jpeg_write_marker(&state->info, s.marker, s.data, s.bytes);
    }
    if (metadata != nullptr && !metadata->iccProfile.empty())
        jpeg_write_icc_profile(&state->info, metadata->iccProfile.data(), unsigned(metadata->iccProfile.size()));
    return true;
}

// The library's row pointer type is non-const, but the rows are only read. They are handed over
// one at a time, y advancing by what jpeg_write_scanlines accepts.
bool EncodeRows(JpegWriteState* state, const uint8_t* rows, size_t rowBytes, int32_t count) {
    if (setjmp(state->error.jump)) return false;
    for (int32_t y = 0; y < count;) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + size_t(y) * rowBytes);
        y += int32_t(jpeg_write_scanlines(&state->info, &row, 1));
    }
    return true;
}

bool FinishEncoding(JpegWriteState* state) {
    if (setjmp(state->error.jump)) return false;
    jpeg_finish_compress(&state->info);
    return true;
}

// The library's structures, destroyed with the writer (or when creating it
// fails half-way).
struct JpegWriteHandle : JpegWriteState {
    // JpegWriteState() zero-fills the library structures and the jump buffer before the default
    // member initializers apply.
    JpegWriteHandle() : JpegWriteState() {}
    JpegWriteHandle(const JpegWriteHandle&) = delete;
    JpegWriteHandle& operator=(const JpegWriteHandle&) = delete;
    ~JpegWriteHandle() {
        if (created) jpeg_destroy_compress(&info);
    }
};

// The payload is prefixBytes of prefix, which may include zero bytes such as a terminator,
// followed by the data.
std::vector<JOCTET> Prefixed(const char* prefix, size_t prefixBytes, const uint8_t* data, size_t bytes) {
    std::vector<JOCTET> segment(prefix, prefix + prefixBytes);
    segment.insert(segment.end(), data, data + bytes);
    return segment;
}

}  // namespace

// Only 8-bit greyscale or RGB without alpha passes; otherwise the text describes the image, adding
// "float" after a 32-bit depth and calling two or more alpha channels extra channels.
std::string JpegCannotHold(const ImageBuffer& image) {
    if (image.depth == 8 && image.alphaChannels == 0 &&
        (image.model == ColorModel::Grey || image.model == ColorModel::RGB))
        return {};
    std::string text = std::to_string(image.depth) + "-bit ";
    if (image.depth == 32) text += "float ";
    text += ColorModelName(image.model);
    if (image.alphaChannels == 1) text += " with alpha";
    if (image.alphaChannels > 1) text += " with " + std::to_string(image.alphaChannels) + " extra channels";
    return "JPEG cannot hold this image (" + text + "; only 8-bit greyscale or RGB)";
}

namespace {

class JpegRowWriter final : public ImageRowWriter {
public:
    // options is copied, so leftOut stays with the writer; the metadata it points to is read only
    // here, during construction. The quality is options.jpegQuality, else the input's estimate,
    // else kDefaultJpegQuality.
    JpegRowWriter(const std::string& file, const ImageShape& shape, std::string displayName,
                  const ImageWriteOptions& options)
        : shape_(shape), displayName_(std::move(displayName)), options_(options),
          file_(OpenForWriting(file, displayName_)) {
        state_.info.err = &state_.error.manager;
        InstallJpegErrorHandlers(state_.error);
        JpegSettings settings;
        settings.metadata = options_.metadata;
        if (options_.jpegQuality)
            settings.quality = *options_.jpegQuality;
        else if (options_.metadata != nullptr && options_.metadata->jpegQuality)
            settings.quality = *options_.metadata->jpegQuality;
        // blocks owns each payload and segments points into it. When blocks grows, moving an inner
        // vector keeps its buffer where it was, so earlier pointers stay valid; both live until
        // StartEncoding has written them.
        std::vector<std::vector<JOCTET>> blocks;
        std::vector<Segment> segments;
        auto add = [&](int marker, std::vector<JOCTET> block, const char* what) {
            // The limit counts the prefix too. A payload that is too large is reported through
            // leftOut, when set, and skipped; the other segments are still written.
            if (block.size() > kMaxSegmentBytes) {
                if (options_.leftOut) options_.leftOut(what + std::string(" is too large for a JPEG segment"));
                return;
            }
            blocks.push_back(std::move(block));
            segments.push_back(Segment{marker, blocks.back().data(), unsigned(blocks.back().size())});
        };
        if (const ImageMetadata* m = options_.metadata) {
            if (!m->exif.empty()) add(JPEG_APP0 + 1, Prefixed("Exif\0\0", 6, m->exif.data(), m->exif.size()), "the EXIF");
            if (!m->xmp.empty()) {
                // sizeof counts the terminating zero, so the segment holds the namespace, a zero
                // byte, then the packet.
                static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
                add(JPEG_APP0 + 1,
                    Prefixed(kXmp, sizeof kXmp, reinterpret_cast<const uint8_t*>(m->xmp.data()), m->xmp.size()),
                    "the XMP");
            }
            if (!m->iptc.empty()) {
                // The 14 bytes of "Photoshop 3.0" include its terminator; an empty resource block
                // writes no APP13 segment.
                const std::vector<uint8_t> resources = PhotoshopIptcBlock(m->iptc);
                if (!resources.empty())
                    add(JPEG_APP0 + 13, Prefixed("Photoshop 3.0", 14, resources.data(), resources.size()), "the IPTC");
            }
        }
        settings.segments = segments.data();
        settings.segmentCount = segments.size();
        // Fail throws, so a failed start leaves cleanup to the members: state_ destroys the
        // half-made compressor, then file_ is released.
        if (!StartEncoding(&state_, file_.get(), &shape_, &settings)) Fail();
    }

    void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) override {
        (void)originals;  // 8-bit samples only
        // Written as count > height − next_ so that the bound cannot overflow.
        if (count < 0 || count > shape_.height - next_)
            throw std::logic_error("rows written past the end of the image");
        // failed_ is tested first, so the library is never called again after a failure.
        if (failed_ || !EncodeRows(&state_, rows, shape_.rowBytes(), count)) Fail();
        next_ += count;
    }

    void Finish() override {
        // All height rows must have been written before the library is asked to finish the file.
        if (next_ != shape_.height) throw std::logic_error("image finished before its last row");
        if (failed_ || !FinishEncoding(&state_)) Fail();
        // The file is handed over to CloseAfterWriting, leaving file_ empty.
        CloseAfterWriting(std::move(file_), displayName_);
    }

private:
    // After the library failed, its state is undefined: every later call
    // fails the same way without touching it.
    [[noreturn]] void Fail() {
        // An error flag on the stream is reported as a system write error with errno; otherwise
        // the library's message is used, or a generic text when none was formatted.
        failed_ = true;
        if (std::ferror(file_.get())) throw ImageFileError::System("write", displayName_, errno);
        throw ImageFileError::Problem(displayName_, state_.error.message[0] ? state_.error.message
                                                                            : "cannot encode JPEG data");
    }

    ImageShape shape_;
    std::string displayName_;
    ImageWriteOptions options_;
    // Declared before state_, so the compressor is destroyed before the file is released.
    UniqueFile file_;
    JpegWriteHandle state_;
    int32_t next_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ImageRowWriter> CreateJpegRows(const std::string& file, const ImageShape& shape,
                                               const std::string& displayName, const ImageWriteOptions& options) {
    return std::make_unique<JpegRowWriter>(file, shape, displayName, options);
}

// Checks, in this order, that the buffer is consistent and that JPEG can hold it, then writes
// every row through a row writer built from the image's shape.
void WriteJpeg(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const ImageWriteOptions& options) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = JpegCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);
    const std::unique_ptr<ImageRowWriter> writer = CreateJpegRows(path, ShapeOf(image), displayName, options);
    WriteAllRows(*writer, image, nullptr);
}

}  // namespace qhost

// Reading PNG files a band of rows at a time. libpng reports errors by
// longjmp; the functions that call setjmp hold only plain data, and
// everything with a destructor lives outside them.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <png.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_png.h"
#include "imagefile/image_png_rows.h"

namespace qhost {

namespace {

// Deflate cannot expand data by more than about 1032 to 1: a file too small
// for the rows its header announces is cut short.
constexpr uint64_t kMaxInflateRatio = 1032;

// Plain data shared with libpng through its error and I/O pointers. It has no destructors, so the
// functions that call setjmp can hold it across a longjmp.
struct PngReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;  // the chunks after the image data
    // Set by ReadData just before it calls png_error, so Fail can tell a short file or a system
    // read error from a decoding error.
    bool truncated = false;
    bool readFailed = false;
    int readErrno = 0;
    // Holds the first libpng error message. A fixed char array keeps the struct free of
    // destructors.
    char message[256] = {};
    // Filled by ReadHeader.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool interlaced = false;
    // The row size as stored in the file, taken before the transforms are applied. It is used only
    // for the truncation estimate.
    size_t fileRowBytes = 0;
};

// Keeps only the first message, then jumps back to the setjmp of whichever function called into
// libpng. It must not return to libpng.
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    if (!state->message[0]) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped.
void OnWarning(png_structp, png_const_charp) {}

// Reads exactly what libpng asks for. After a short read, ferror separates a failing read (errno
// kept) from an end of file (truncation).
void ReadData(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fread(data, 1, length, state->file) == length) return;
    if (std::ferror(state->file)) {
        state->readFailed = true;
        state->readErrno = errno;
    } else {
        state->truncated = true;
    }
    png_error(png, "read failed");
}

// The host is little-endian when the first byte in memory of the 16-bit value 1 is 1.
bool HostIsLittleEndian() {
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The transforms must be set before png_read_update_info, so that width, depth and colour type are
// read back as the rows will arrive. For example, a 4-bit palette file reports 8-bit RGB, or RGBA
// if it has a tRNS chunk.
bool ReadHeader(PngReadState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_info(state->png, state->info);
    state->fileRowBytes = png_get_rowbytes(state->png, state->info);
    const int colorType = png_get_color_type(state->png, state->info);
    const int bitDepth = png_get_bit_depth(state->png, state->info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(state->png);
    if (png_get_valid(state->png, state->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(state->png);
    // PNG stores 16-bit samples big-endian. Swapping on little-endian hosts lets the rows be read
    // as native uint16_t.
    if (bitDepth == 16 && HostIsLittleEndian()) png_set_swap(state->png);
    // png_set_interlace_handling returns the number of passes: 7 for Adam7, 1 otherwise.
    state->interlaced = png_set_interlace_handling(state->png) > 1;
    png_read_update_info(state->png, state->info);
    state->width = png_get_image_width(state->png, state->info);
    state->height = png_get_image_height(state->png, state->info);
    state->bitDepth = png_get_bit_depth(state->png, state->info);
    state->colorType = png_get_color_type(state->png, state->info);
    return true;
}

// Each call continues from the row where the previous call stopped. It returns false when libpng
// jumps back with an error.
bool ReadSomeRows(PngReadState* state, png_bytep rows, size_t rowBytes, int32_t count) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    for (int32_t y = 0; y < count; ++y) png_read_row(state->png, rows + size_t(y) * rowBytes, nullptr);
    return true;
}

bool ReadAllPasses(PngReadState* state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_image(state->png, rows);
    return true;
}

// Reads the chunks after the image data into endInfo. It is called only once every row has been
// read.
bool ReadEnd(PngReadState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_end(state->png, state->endInfo);
    return true;
}

// This is a prefix match: "Raw profile type " is 17 characters, so keywords such as "Raw profile
// type exif" also match.
bool CarriedElsewhere(const std::string& keyword) {
    // XMP and the raw profiles other programs store EXIF and IPTC in are
    // read as metadata and written anew.
    return keyword == "XML:com.adobe.xmp" || keyword.compare(0, 17, "Raw profile type ") == 0;
}

// Text chunks but for those carried as XMP, EXIF or IPTC.
void ReadPngText(png_structp png, png_infop info, ImageMetadata& metadata) {
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& t = text[i];
        if (t.key == nullptr || CarriedElsewhere(t.key)) continue;
        ImageMetadata::Text entry;
        entry.keyword = t.key;
        // iTXt entries (compression at or above PNG_ITXT_COMPRESSION_NONE) take their length from
        // itxt_length, the others from text_length. A null text pointer becomes an empty string.
        entry.text.assign(t.text != nullptr ? t.text : "", t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length);
        entry.compressed = t.compression == PNG_TEXT_COMPRESSION_zTXt || t.compression == PNG_ITXT_COMPRESSION_zTXt;
        entry.international = t.compression >= PNG_ITXT_COMPRESSION_NONE;
        if (entry.international) {
            entry.language = t.lang != nullptr ? t.lang : "";
            entry.translatedKeyword = t.lang_key != nullptr ? t.lang_key : "";
        }
        metadata.pngText.push_back(std::move(entry));
    }
}

// The chunks before the image data: profile, rendering hints, resolution
// and text.
void ReadPngMetadata(png_structp png, png_infop info, ImageMetadata& metadata) {
    png_charp name = nullptr;
    int method = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (png_get_iCCP(png, info, &name, &method, &profile, &profileBytes) && profile != nullptr)
        metadata.iccProfile.assign(profile, profile + profileBytes);
    int intent = 0;
    if (png_get_sRGB(png, info, &intent)) metadata.srgbIntent = intent;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma)) metadata.gamma = gamma;
    std::array<double, 8> c{};
    if (png_get_cHRM(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]))
        metadata.chromaticities = c;
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Values of zero are skipped. Example: 2835 pixels per metre is kept as 28.35 per centimetre.
    if (png_get_pHYs(png, info, &x, &y, &unit) && x > 0 && y > 0) {
        // Pixels per metre, kept per centimetre so that they come back
        // exactly; without a unit, only the aspect ratio.
        if (unit == PNG_RESOLUTION_METER)
            metadata.resolution = ImageResolution{x / 100.0, y / 100.0, ResolutionUnit::Centimetre};
        else
            metadata.resolution = ImageResolution{double(x), double(y), ResolutionUnit::None};
    }
    ReadPngText(png, info, metadata);
}

// Truncation is checked first, because ReadData's own png_error would otherwise be reported as the
// message "read failed".
[[noreturn]] void Fail(const PngReadState& state, const std::string& path) {
    if (state.truncated) throw ImageFileError::Truncated(path);
    if (state.readFailed) throw ImageFileError::System("read", path, state.readErrno);
    throw ImageFileError::Problem(path, state.message[0] ? state.message : "cannot decode PNG data");
}

// The library's structures, destroyed with the reader (or when opening it
// fails half-way).
struct PngReadHandle : PngReadState {
    PngReadHandle() = default;
    // Copying is deleted because the destructor frees the libpng structures, and two copies would
    // free them twice.
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;
    ~PngReadHandle() {
        // Info structures that were never created are passed as null.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }
};

// After the transforms in ReadHeader, palette and low-depth grey no longer appear, so only four
// colour types are accepted.
ColorModel ModelOf(int colorType, int& alphaChannels, const std::string& path) {
    alphaChannels = colorType == PNG_COLOR_TYPE_GRAY_ALPHA || colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 1 : 0;
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: return ColorModel::Grey;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_RGB_ALPHA: return ColorModel::RGB;
        default: throw ImageFileError::Problem(path, "unsupported PNG colour type " + std::to_string(colorType));
    }
}

// Non-interlaced files are decoded row by row as asked. An interlaced file
// spreads every row over seven passes, so the library cannot hand out a
// row before it has seen the last pass: such a file is decoded whole at
// the first read (and held to the whole-image limit at open).
class PngRowReader final : public ImageRowReader {
public:
    PngRowReader(const std::string& path, ImageMetadata* metadata, ShapeLimit limit)
        : path_(path), file_(OpenForReading(path)) {
        const int64_t fileSize = RemainingBytes(file_.get());
        state_.file = file_.get();
        // Passing state_ as the error pointer lets OnError find the message buffer.
        state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
        if (!state_.png) throw ImageFileError::Problem(path_, "out of memory");
        state_.info = png_create_info_struct(state_.png);
        state_.endInfo = png_create_info_struct(state_.png);
        // If the constructor throws here, the already built state_ and file_ are still destroyed,
        // which frees the read struct and closes the file.
        if (!state_.info || !state_.endInfo) throw ImageFileError::Problem(path_, "out of memory");
        png_set_read_fn(state_.png, &state_, ReadData);
        if (!ReadHeader(&state_)) Fail(state_, path_);

        int alphaChannels = 0;
        const ColorModel model = ModelOf(state_.colorType, alphaChannels, path_);
        // Interlaced files are held to the whole-image limit, because DecodeWhole keeps every row
        // in memory at once.
        const std::string problem = ShapeProblem(state_.interlaced ? ShapeLimit::WholeImage : limit, state_.width,
                                                 state_.height, state_.bitDepth, model, alphaChannels);
        if (!problem.empty()) throw ImageFileError::Problem(path_, problem);
        // Each stored row carries one filter byte. Example: 10000 rows of 30000 bytes need
        // 300,010,000 raw bytes, so a file under 290,707 bytes cannot hold them.
        const uint64_t rawBytes = uint64_t(state_.height) * (uint64_t(state_.fileRowBytes) + 1);
        if (fileSize >= 0 && rawBytes / kMaxInflateRatio > uint64_t(fileSize)) throw ImageFileError::Truncated(path_);
        shape_.width = int32_t(state_.width);
        shape_.height = int32_t(state_.height);
        shape_.depth = state_.bitDepth;
        shape_.model = model;
        shape_.alphaChannels = alphaChannels;
        // Guards the memcpy and band arithmetic below, which assume libpng's transformed row size
        // equals the shape's.
        if (png_get_rowbytes(state_.png, state_.info) != shape_.rowBytes())
            throw ImageFileError::Problem(path_, "unexpected PNG row size");
        // Only the chunks before the image data are available here. Finish adds the text chunks
        // that come after it.
        if (metadata != nullptr) ReadPngMetadata(state_.png, state_.info, *metadata);
    }

    void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) override {
        if (count < 0 || count > shape_.height - next_) throw std::logic_error("rows read past the end of the image");
        // After a failure, every later call throws again without touching libpng.
        Check(!failed_);
        const size_t rowBytes = shape_.rowBytes();
        if (state_.interlaced) {
            DecodeWhole();
            // The first call decodes everything. Each call then copies its band out of whole_,
            // starting at row next_.
            std::memcpy(rows, whole_.data() + size_t(next_) * rowBytes, size_t(count) * rowBytes);
        } else {
            Check(ReadSomeRows(&state_, rows, rowBytes, count));
        }
        next_ += count;
        // For 16-bit images, the originals receive the file's values (0..65535) before the samples
        // are converted in place to the host range.
        if (shape_.depth != 16) return;
        auto* samples = reinterpret_cast<uint16_t*>(rows);
        const size_t sampleCount = size_t(count) * shape_.rowSamples();
        if (originals != nullptr) std::memcpy(originals, samples, sampleCount * sizeof(uint16_t));
        HostFromFile16InPlace(samples, sampleCount);
    }

    // Must come after the last row. Text chunks found after the image data are appended to the
    // metadata.
    void Finish(ImageMetadata* metadata) override {
        Check(!failed_ && ReadEnd(&state_));
        if (metadata != nullptr) ReadPngText(state_.png, state_.endInfo, *metadata);
    }

private:
    // An empty whole_ means the image is not yet decoded. The vector of row pointers gives
    // png_read_image one pointer per row into whole_.
    void DecodeWhole() {
        if (!whole_.empty()) return;
        const size_t rowBytes = shape_.rowBytes();
        whole_.resize(size_t(shape_.height) * rowBytes);
        std::vector<png_bytep> rows(size_t(shape_.height));
        for (size_t y = 0; y < rows.size(); ++y) rows[y] = whole_.data() + y * rowBytes;
        Check(ReadAllPasses(&state_, rows.data()));
    }

    // After the library failed, its state is undefined: every later call
    // fails the same way without touching it.
    void Check(bool ok) {
        if (ok) return;
        failed_ = true;
        Fail(state_, path_);
    }

    std::string path_;
    UniqueFile file_;
    PngReadHandle state_;
    std::vector<uint8_t> whole_;  // interlaced files only
    // next_ is the number of rows already handed out, top down.
    int32_t next_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ImageRowReader> OpenPngRows(const std::string& path, ImageMetadata* metadata, ShapeLimit limit) {
    return std::make_unique<PngRowReader>(path, metadata, limit);
}

// Metadata is read only when extras is given; the whole image goes through the row reader at the
// whole-image limit.
ImageBuffer ReadPng(const std::string& path, ImageFileExtras* extras) {
    ImageMetadata* metadata = extras != nullptr ? &extras->metadata : nullptr;
    const std::unique_ptr<ImageRowReader> reader = OpenPngRows(path, metadata, ShapeLimit::WholeImage);
    return ReadAllRows(*reader, path, metadata, extras != nullptr ? &extras->original16 : nullptr);
}

}  // namespace qhost

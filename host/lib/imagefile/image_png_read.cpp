// Reading PNG files. libpng reports errors by longjmp; the two functions
// that call setjmp hold only plain data, and everything with a destructor
// lives in ReadPng, which does not.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_png.h"

namespace qhost {

namespace {

// Deflate cannot expand data by more than about 1032 to 1: a file too small
// for the rows its header announces is cut short.
constexpr uint64_t kMaxInflateRatio = 1032;

struct PngReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool truncated = false;
    bool readFailed = false;
    int readErrno = 0;
    char message[256] = {};
    // Filled by ReadHeader.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    size_t fileRowBytes = 0;
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    if (!state->message[0]) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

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

bool HostIsLittleEndian() {
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

bool ReadHeader(PngReadState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_info(state->png, state->info);
    state->fileRowBytes = png_get_rowbytes(state->png, state->info);
    const int colorType = png_get_color_type(state->png, state->info);
    const int bitDepth = png_get_bit_depth(state->png, state->info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(state->png);
    if (png_get_valid(state->png, state->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(state->png);
    if (bitDepth == 16 && HostIsLittleEndian()) png_set_swap(state->png);
    png_set_interlace_handling(state->png);
    png_read_update_info(state->png, state->info);
    state->width = png_get_image_width(state->png, state->info);
    state->height = png_get_image_height(state->png, state->info);
    state->bitDepth = png_get_bit_depth(state->png, state->info);
    state->colorType = png_get_color_type(state->png, state->info);
    return true;
}

bool ReadRows(PngReadState* state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_image(state->png, rows);
    png_read_end(state->png, state->info);  // text chunks after the image data too
    return true;
}

struct PngReadGuard {
    PngReadState& state;
    ~PngReadGuard() {
        if (state.png) png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    }
};

bool CarriedElsewhere(const std::string& keyword) {
    // XMP and the raw profiles other programs store EXIF and IPTC in are
    // read as metadata and written anew.
    return keyword == "XML:com.adobe.xmp" || keyword.compare(0, 17, "Raw profile type ") == 0;
}

// The chunks libpng holds once the whole file is read: profile, rendering
// hints, resolution and text.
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
    if (png_get_pHYs(png, info, &x, &y, &unit) && x > 0 && y > 0) {
        // Pixels per metre, kept per centimetre so that they come back
        // exactly; without a unit, only the aspect ratio.
        if (unit == PNG_RESOLUTION_METER)
            metadata.resolution = ImageResolution{x / 100.0, y / 100.0, ResolutionUnit::Centimetre};
        else
            metadata.resolution = ImageResolution{double(x), double(y), ResolutionUnit::None};
    }
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& t = text[i];
        if (t.key == nullptr || CarriedElsewhere(t.key)) continue;
        ImageMetadata::Text entry;
        entry.keyword = t.key;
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

[[noreturn]] void Fail(const PngReadState& state, const std::string& path) {
    if (state.truncated) throw ImageFileError::Truncated(path);
    if (state.readFailed) throw ImageFileError::System("read", path, state.readErrno);
    throw ImageFileError::Problem(path, state.message[0] ? state.message : "cannot decode PNG data");
}

}  // namespace

ImageBuffer ReadPng(const std::string& path, ImageFileExtras* extras) {
    UniqueFile file = OpenForReading(path);
    const int64_t fileSize = RemainingBytes(file.get());
    PngReadState state;
    PngReadGuard guard{state};
    state.file = file.get();
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!state.png) throw ImageFileError::Problem(path, "out of memory");
    state.info = png_create_info_struct(state.png);
    if (!state.info) throw ImageFileError::Problem(path, "out of memory");
    png_set_read_fn(state.png, &state, ReadData);
    if (!ReadHeader(&state)) Fail(state, path);

    int alphaChannels = 0;
    ColorModel model = ColorModel::Grey;
    switch (state.colorType) {
        case PNG_COLOR_TYPE_GRAY: break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: alphaChannels = 1; break;
        case PNG_COLOR_TYPE_RGB: model = ColorModel::RGB; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: model = ColorModel::RGB; alphaChannels = 1; break;
        default: throw ImageFileError::Problem(path, "unsupported PNG colour type " + std::to_string(state.colorType));
    }
    const std::string problem = ImageLayoutProblem(state.width, state.height, state.bitDepth, model, alphaChannels);
    if (!problem.empty()) throw ImageFileError::Problem(path, problem);
    const uint64_t rawBytes = uint64_t(state.height) * (uint64_t(state.fileRowBytes) + 1);
    if (fileSize >= 0 && rawBytes / kMaxInflateRatio > uint64_t(fileSize))
        throw ImageFileError::Truncated(path);

    ImageBuffer image = MakeImageBuffer(int32_t(state.width), int32_t(state.height), state.bitDepth,
                                        model, alphaChannels);
    if (png_get_rowbytes(state.png, state.info) != image.rowBytes())
        throw ImageFileError::Problem(path, "unexpected PNG row size");
    std::vector<png_bytep> rows(size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y) rows[size_t(y)] = image.row(y);
    if (!ReadRows(&state, rows.data())) Fail(state, path);
    if (extras != nullptr) {
        ReadPngMetadata(state.png, state.info, extras->metadata);
        if (image.depth == 16)
            extras->original16.assign(image.samples<uint16_t>(), image.samples<uint16_t>() + image.sampleCount());
    }
    if (image.depth == 16) HostFromFile16InPlace(image.samples<uint16_t>(), image.sampleCount());
    return image;
}

}  // namespace qhost

// Writing PNG files. As in reading, the function that calls setjmp holds
// only plain data; the row buffer and the file belong to WritePng.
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

struct PngWriteState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool writeFailed = false;
    int writeErrno = 0;
    char message[256] = {};
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    if (!state->message[0]) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, state->file) == length) return;
    state->writeFailed = true;
    state->writeErrno = errno;
    png_error(png, "write failed");
}

void FlushData(png_structp png) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    std::fflush(state->file);
}

int ColorTypeOf(const ImageBuffer& image) {
    if (image.model == ColorModel::Grey)
        return image.alphaChannels ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    return image.alphaChannels ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

bool WriteRows(PngWriteState* state, const ImageBuffer* image, png_bytep buffer) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_IHDR(state->png, state->info, png_uint_32(image->width), png_uint_32(image->height),
                 image->depth, ColorTypeOf(*image), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state->png, state->info);
    const size_t samples = size_t(image->width) * size_t(image->channels());
    for (int32_t y = 0; y < image->height; ++y) {
        if (image->depth == 8) {
            png_write_row(state->png, image->row(y));
            continue;
        }
        const auto* from = reinterpret_cast<const uint16_t*>(image->row(y));
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t value = FileFromHost16(from[i]);
            buffer[2 * i] = png_byte(value >> 8);
            buffer[2 * i + 1] = png_byte(value & 0xff);
        }
        png_write_row(state->png, buffer);
    }
    png_write_end(state->png, nullptr);
    return true;
}

struct PngWriteGuard {
    PngWriteState& state;
    ~PngWriteGuard() {
        if (state.png) png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    }
};

}  // namespace

std::string PngCannotHold(const ImageBuffer& image) {
    const bool fits = (image.depth == 8 || image.depth == 16) && image.alphaChannels <= 1 &&
                      (image.model == ColorModel::Grey || image.model == ColorModel::RGB);
    if (fits) return {};
    std::string text = std::to_string(image.depth) + "-bit ";
    if (image.depth == 32) text += "float ";
    text += ColorModelName(image.model);
    if (image.alphaChannels == 1) text += " with alpha";
    if (image.alphaChannels > 1) text += " with " + std::to_string(image.alphaChannels) + " extra channels";
    return "PNG cannot hold this image (" + text + ")";
}

void WritePng(const std::string& path, const ImageBuffer& image, const std::string& displayName) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = PngCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);

    UniqueFile file = OpenForWriting(path, displayName);
    std::vector<png_byte> buffer(image.rowBytes());
    {
        PngWriteState state;
        PngWriteGuard guard{state};
        state.file = file.get();
        state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (!state.png) throw ImageFileError::Problem(displayName, "out of memory");
        state.info = png_create_info_struct(state.png);
        if (!state.info) throw ImageFileError::Problem(displayName, "out of memory");
        png_set_write_fn(state.png, &state, WriteData, FlushData);
        if (!WriteRows(&state, &image, buffer.data())) {
            if (state.writeFailed) throw ImageFileError::System("write", displayName, state.writeErrno);
            throw ImageFileError::Problem(displayName, state.message[0] ? state.message : "cannot encode PNG data");
        }
    }
    CloseAfterWriting(std::move(file), displayName);
}

}  // namespace qhost

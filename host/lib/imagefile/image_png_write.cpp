// Writing PNG files. As in reading, the function that calls setjmp holds
// only plain data; the row buffer and the file belong to WritePng.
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

// The chunks to write besides the image, prepared outside the function that
// calls setjmp.
struct PngChunks {
    const ImageMetadata* metadata = nullptr;
    png_textp text = nullptr;
    int textCount = 0;
    const std::vector<uint8_t>* exif = nullptr;
};

void SetChunks(png_structp png, png_infop info, const PngChunks& chunks) {
    const ImageMetadata* m = chunks.metadata;
    if (m == nullptr) return;
    if (!m->iccProfile.empty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, m->iccProfile.data(),
                     png_uint_32(m->iccProfile.size()));
    else if (m->srgbIntent)
        png_set_sRGB(png, info, *m->srgbIntent);
    if (m->gamma) png_set_gAMA(png, info, *m->gamma);
    if (m->chromaticities) {
        const std::array<double, 8>& c = *m->chromaticities;
        png_set_cHRM(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (m->resolution) {
        const ImageResolution& r = *m->resolution;
        const double perMetre = r.unit == ResolutionUnit::Inch ? 100 / 2.54 : r.unit == ResolutionUnit::Centimetre ? 100 : 1;
        const double x = r.x * perMetre + 0.5, y = r.y * perMetre + 0.5;
        if (x >= 1 && y >= 1 && x < 4294967295.0 && y < 4294967295.0)
            png_set_pHYs(png, info, png_uint_32(x), png_uint_32(y),
                         r.unit == ResolutionUnit::None ? PNG_RESOLUTION_UNKNOWN : PNG_RESOLUTION_METER);
    }
    if (chunks.textCount > 0) png_set_text(png, info, chunks.text, chunks.textCount);
    if (chunks.exif != nullptr && !chunks.exif->empty())
        png_set_eXIf_1(png, info, png_uint_32(chunks.exif->size()), const_cast<png_bytep>(chunks.exif->data()));
}

bool WriteRows(PngWriteState* state, const ImageBuffer* image, png_bytep buffer, uint16_t* values,
               const PngChunks* chunks, const uint16_t* original16) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_IHDR(state->png, state->info, png_uint_32(image->width), png_uint_32(image->height),
                 image->depth, ColorTypeOf(*image), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    SetChunks(state->png, state->info, *chunks);
    png_write_info(state->png, state->info);
    const size_t samples = size_t(image->width) * size_t(image->channels());
    for (int32_t y = 0; y < image->height; ++y) {
        if (image->depth == 8) {
            png_write_row(state->png, image->row(y));
            continue;
        }
        const auto* from = reinterpret_cast<const uint16_t*>(image->row(y));
        if (original16 != nullptr)
            FileFromHost16Restoring(from, original16 + size_t(y) * samples, values, samples);
        else
            FileFromHost16Copy(from, values, samples);
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t value = values[i];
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

namespace {

// IPTC datasets as the raw profile text other programs read: the byte count
// and the bytes in hexadecimal, 36 to a line.
std::string IptcRawProfile(const std::vector<uint8_t>& iptc) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\niptc\n";
    char count[24];
    std::snprintf(count, sizeof count, "%8zu", iptc.size());
    text += count;
    for (size_t i = 0; i < iptc.size(); ++i) {
        if (i % 36 == 0) text += '\n';
        text += kHex[iptc[i] >> 4];
        text += kHex[iptc[i] & 15];
    }
    return text + "\n";
}

png_text MakeText(const std::string& keyword, const std::string& text, int compression) {
    png_text t{};
    t.compression = compression;
    t.key = const_cast<png_charp>(keyword.c_str());
    t.text = const_cast<png_charp>(text.c_str());
    if (compression >= PNG_ITXT_COMPRESSION_NONE)
        t.itxt_length = text.size();
    else
        t.text_length = text.size();
    return t;
}

}  // namespace

void WritePng(const std::string& path, const ImageBuffer& image, const std::string& displayName,
              const ImageWriteOptions& options) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = PngCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);

    const ImageMetadata* metadata = options.metadata;
    PngChunks chunks;
    chunks.metadata = metadata;
    std::vector<png_text> text;
    const std::string xmpKeyword = "XML:com.adobe.xmp", iptcKeyword = "Raw profile type iptc";
    std::string iptcProfile;
    if (metadata != nullptr) {
        for (const ImageMetadata::Text& t : metadata->pngText) {
            int compression = t.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            if (t.international) compression = t.compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
            text.push_back(MakeText(t.keyword, t.text, compression));
            if (t.international) {
                text.back().lang = const_cast<png_charp>(t.language.c_str());
                text.back().lang_key = const_cast<png_charp>(t.translatedKeyword.c_str());
            }
        }
        if (!metadata->xmp.empty()) text.push_back(MakeText(xmpKeyword, metadata->xmp, PNG_ITXT_COMPRESSION_NONE));
        if (!metadata->iptc.empty()) {
            iptcProfile = IptcRawProfile(metadata->iptc);
            text.push_back(MakeText(iptcKeyword, iptcProfile, PNG_TEXT_COMPRESSION_zTXt));
        }
        chunks.exif = &metadata->exif;
    }
    chunks.text = text.data();
    chunks.textCount = int(text.size());
    const uint16_t* original16 =
        options.original16 != nullptr && image.depth == 16 && options.original16->size() == image.sampleCount()
            ? options.original16->data()
            : nullptr;

    UniqueFile file = OpenForWriting(path, displayName);
    std::vector<png_byte> buffer(image.rowBytes());
    std::vector<uint16_t> values(image.depth == 16 ? size_t(image.width) * size_t(image.channels()) : 0);
    {
        PngWriteState state;
        PngWriteGuard guard{state};
        state.file = file.get();
        state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (!state.png) throw ImageFileError::Problem(displayName, "out of memory");
        state.info = png_create_info_struct(state.png);
        if (!state.info) throw ImageFileError::Problem(displayName, "out of memory");
        png_set_write_fn(state.png, &state, WriteData, FlushData);
        if (!WriteRows(&state, &image, buffer.data(), values.data(), &chunks, original16)) {
            if (state.writeFailed) throw ImageFileError::System("write", displayName, state.writeErrno);
            throw ImageFileError::Problem(displayName, state.message[0] ? state.message : "cannot encode PNG data");
        }
    }
    CloseAfterWriting(std::move(file), displayName);
}

}  // namespace qhost

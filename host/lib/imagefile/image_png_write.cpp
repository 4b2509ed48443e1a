// Writing PNG files a band of rows at a time. As in reading, the functions
// that call setjmp hold only plain data; the row buffers and the file
// belong to the writer.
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

// Plain data shared with the libpng callbacks, which reach it through both the error pointer and
// the I/O pointer. writeFailed and writeErrno set a failed fwrite apart from an encoding error, so
// Fail can report a system error instead of libpng's text.
struct PngWriteState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool writeFailed = false;
    int writeErrno = 0;
    char message[256] = {};
};

// Keeps only the first message, so a later error cannot overwrite the one that caused the failure.
// png_longjmp then returns to the setjmp of whichever of WriteHeader, WriteOneRow or WriteEnd is
// running, and that function returns false.
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    if (!state->message[0]) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped: they neither stop the write nor reach the message.
void OnWarning(png_structp, png_const_charp) {}

// errno is cleared first, so a zero stored in writeErrno means fwrite set none. A short write
// marks writeFailed before png_error jumps away through OnError.
void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, state->file) == length) return;
    state->writeFailed = true;
    state->writeErrno = errno;
    png_error(png, "write failed");
}

// The result of fflush is not checked here, so a failed flush is not reported by this callback.
void FlushData(png_structp png) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    std::fflush(state->file);
}

// Grey maps to the GRAY types and every other model to the RGB types. Any nonzero alphaChannels
// selects the alpha variant, so the type can express one alpha channel at most.
int ColorTypeOf(const ImageShape& image) {
    if (image.model == ColorModel::Grey)
        return image.alphaChannels ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    return image.alphaChannels ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

// The chunks to write besides the image, prepared outside the functions
// that call setjmp. Without metadata, only the text and the EXIF.
struct PngChunks {
    // Null when the writer has no metadata; the colour, gamma and resolution chunks are then
    // skipped.
    const ImageMetadata* metadata = nullptr;
    png_textp text = nullptr;
    int textCount = 0;
    // Points at the metadata's EXIF bytes. A null pointer or an empty vector writes no eXIf chunk.
    const std::vector<uint8_t>* exif = nullptr;

    // WriteEnd uses this to decide whether to hand libpng an info struct after the image data.
    bool empty() const { return metadata == nullptr && textCount == 0 && (exif == nullptr || exif->empty()); }
};

void SetChunks(png_structp png, png_infop info, const PngChunks& chunks) {
    // An ICC profile takes precedence: sRGB is written only when there is no profile, because a
    // PNG should not carry both.
    if (const ImageMetadata* m = chunks.metadata) {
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
            // Converts to pixels per metre. For example, 300 per inch gives 300 × 100 / 2.54 ≈
            // 11811.02, and adding 0.5 then truncating gives 11811. ResolutionUnit::None keeps the
            // values as they are and marks the unit unknown, so they give only the aspect ratio.
            const double perMetre = r.unit == ResolutionUnit::Inch ? 100 / 2.54 : r.unit == ResolutionUnit::Centimetre ? 100 : 1;
            const double x = r.x * perMetre + 0.5, y = r.y * perMetre + 0.5;
            // Values that round to zero, or that do not fit in png_uint_32, leave out the pHYs
            // chunk instead of wrapping.
            if (x >= 1 && y >= 1 && x < 4294967295.0 && y < 4294967295.0)
                png_set_pHYs(png, info, png_uint_32(x), png_uint_32(y),
                             r.unit == ResolutionUnit::None ? PNG_RESOLUTION_UNKNOWN : PNG_RESOLUTION_METER);
        }
    }
    // Text and EXIF are set even without metadata, because the trailing chunks built by Finish
    // come without it.
    if (chunks.textCount > 0) png_set_text(png, info, chunks.text, chunks.textCount);
    if (chunks.exif != nullptr && !chunks.exif->empty())
        png_set_eXIf_1(png, info, png_uint_32(chunks.exif->size()), const_cast<png_bytep>(chunks.exif->data()));
}

// Takes pointers and holds only plain data, because longjmp skips destructors. Any libpng error,
// including a shape that png_set_IHDR refuses, ends up as a false return.
bool WriteHeader(PngWriteState* state, const ImageShape* shape, const PngChunks* chunks) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_IHDR(state->png, state->info, png_uint_32(shape->width), png_uint_32(shape->height), shape->depth,
                 ColorTypeOf(*shape), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetChunks(state->png, state->info, *chunks);
    png_write_info(state->png, state->info);
    return true;
}

bool WriteOneRow(PngWriteState* state, png_bytep row) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_write_row(state->png, row);
    return true;
}

// The chunks after the image data (when not empty), then the end.
bool WriteEnd(PngWriteState* state, png_infop endInfo, const PngChunks* trailing) {
    // With nothing to append, passes null so that libpng writes only the end chunk.
    if (setjmp(png_jmpbuf(state->png))) return false;
    if (trailing->empty()) {
        png_write_end(state->png, nullptr);
        return true;
    }
    // Trailing chunks go into the separate endInfo, so the chunks already written from info are
    // not written again.
    SetChunks(state->png, endInfo, *trailing);
    png_write_end(state->png, endInfo);
    return true;
}

// The library's structures, destroyed with the writer (or when creating it
// fails half-way).
struct PngWriteHandle : PngWriteState {
    png_infop endInfo = nullptr;
    PngWriteHandle() = default;
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;
    // endInfo is destroyed first because freeing it needs the png struct. info is passed only when
    // it was created, so a failure partway through the constructor still frees exactly what
    // exists.
    ~PngWriteHandle() {
        if (endInfo) png_destroy_info_struct(png, &endInfo);
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

}  // namespace

// An empty string means the image fits: 8 or 16 bits, grey or RGB, at most one alpha channel. For
// example, a 32-bit image with two alpha channels gets "32-bit float " followed by the model name
// and " with 2 extra channels".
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
    // Right-aligns the byte count in eight columns, for example "       5".
    std::snprintf(count, sizeof count, "%8zu", iptc.size());
    text += count;
    for (size_t i = 0; i < iptc.size(); ++i) {
        // Starts a new line every 36 bytes, which is 72 hex digits. A newline also precedes the
        // first byte, so the count stands on its own line.
        if (i % 36 == 0) text += '\n';
        text += kHex[iptc[i] >> 4];
        text += kHex[iptc[i] & 15];
    }
    return text + "\n";
}

// The entry points into keyword and text without copying them, so both must stay alive while the
// entry is in use. libpng's iTXt compression values are the ones at or above
// PNG_ITXT_COMPRESSION_NONE, and an iTXt entry takes its length in itxt_length instead.
png_text MakeText(const char* keyword, const std::string& text, int compression) {
    png_text t{};
    t.compression = compression;
    t.key = const_cast<png_charp>(keyword);
    t.text = const_cast<png_charp>(text.c_str());
    if (compression >= PNG_ITXT_COMPRESSION_NONE)
        t.itxt_length = text.size();
    else
        t.text_length = text.size();
    return t;
}

// Text chunks pointing into the metadata (and the IPTC profile made here):
// the metadata's text from `first` on, then the XMP and the IPTC when asked.
struct PngTextList {
    std::vector<png_text> entries;
    std::string iptcProfile;

    // `first` skips the pngText entries that have already been written. International entries
    // become iTXt, with the language and the translated keyword pointing into the metadata.
    PngTextList(const ImageMetadata& m, size_t first, bool xmp, bool iptc) {
        for (size_t i = first; i < m.pngText.size(); ++i) {
            const ImageMetadata::Text& t = m.pngText[i];
            int compression = t.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            if (t.international) compression = t.compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
            entries.push_back(MakeText(t.keyword.c_str(), t.text, compression));
            if (t.international) {
                entries.back().lang = const_cast<png_charp>(t.language.c_str());
                entries.back().lang_key = const_cast<png_charp>(t.translatedKeyword.c_str());
            }
        }
        if (xmp && !m.xmp.empty()) entries.push_back(MakeText("XML:com.adobe.xmp", m.xmp, PNG_ITXT_COMPRESSION_NONE));
        if (iptc && !m.iptc.empty()) {
            // The profile is kept in a member, so the entry's pointer stays valid for as long as
            // the list exists. For the same reason copying is deleted, because a copy's entry
            // would point into the original's string.
            iptcProfile = IptcRawProfile(m.iptc);
            entries.push_back(MakeText("Raw profile type iptc", iptcProfile, PNG_TEXT_COMPRESSION_zTXt));
        }
    }
    PngTextList(const PngTextList&) = delete;
    PngTextList& operator=(const PngTextList&) = delete;

    // chunks points into entries, so the list must outlive chunks and must not grow after this
    // call.
    void AddTo(PngChunks& chunks) {
        chunks.text = entries.data();
        chunks.textCount = int(entries.size());
    }
};

// Everything the metadata holds goes before the image data when it is
// known at creation. What is added to it by Finish (text appended to
// pngText, XMP, IPTC or EXIF where there was none) goes after: a PNG
// allows text and EXIF there. The other chunks must precede the image
// data; when learnt only by Finish they are left out.
class PngRowWriter final : public ImageRowWriter {
public:
    // Members are initialised in declaration order, so displayName_ is ready for OpenForWriting.
    // If the constructor throws, the members built so far, state_ included, free the file and the
    // libpng structures.
    PngRowWriter(const std::string& file, const ImageShape& shape, std::string displayName,
                 const ImageWriteOptions& options)
        : shape_(shape), displayName_(std::move(displayName)), options_(options),
          file_(OpenForWriting(file, displayName_)) {
        state_.file = file_.get();
        state_.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
        if (!state_.png) throw ImageFileError::Problem(displayName_, "out of memory");
        // A profile libpng knows as an incorrect sRGB profile is read with a
        // warning; it is written back as the input had it, not refused.
        png_set_option(state_.png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        state_.info = png_create_info_struct(state_.png);
        state_.endInfo = png_create_info_struct(state_.png);
        if (!state_.info || !state_.endInfo) throw ImageFileError::Problem(displayName_, "out of memory");
        // Output goes through WriteData instead of libpng's own stdio writing, so that a failed
        // write keeps its errno.
        png_set_write_fn(state_.png, &state_, WriteData, FlushData);
        PngChunks chunks;
        const ImageMetadata empty;
        const ImageMetadata& m = options_.metadata != nullptr ? *options_.metadata : empty;
        // Everything known at creation is written before the image data: all text, XMP and IPTC.
        PngTextList text(m, 0, true, true);
        text.AddTo(chunks);
        if (options_.metadata != nullptr) {
            chunks.metadata = options_.metadata;
            chunks.exif = &m.exif;
        }
        // These record what was written so that Finish adds only what is new. For example, with 2
        // text entries now and 3 at Finish, only entry index 2 goes after the image data.
        wroteText_ = m.pngText.size();
        wroteXmp_ = !m.xmp.empty();
        wroteIptc_ = !m.iptc.empty();
        wroteExif_ = !m.exif.empty();
        if (!WriteHeader(&state_, &shape_, &chunks)) Fail();
        // 16-bit rows are converted into these one-row buffers before libpng sees them. 8-bit rows
        // are passed through as they are.
        if (shape_.depth == 16) {
            buffer_.resize(shape_.rowBytes());
            values_.resize(shape_.rowSamples());
        }
    }

    void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) override {
        // next_ counts the rows already written. For example, with height 100 and next_ 90, count
        // may be 0 to 10, and 11 throws.
        if (count < 0 || count > shape_.height - next_)
            throw std::logic_error("rows written past the end of the image");
        const size_t rowBytes = shape_.rowBytes(), samples = shape_.rowSamples();
        for (int32_t y = 0; y < count; ++y) {
            const uint8_t* row = rows + size_t(y) * rowBytes;
            if (shape_.depth == 16) {
                BigEndianFileRow16(reinterpret_cast<const uint16_t*>(row),
                                   originals != nullptr ? originals + size_t(y) * samples : nullptr, values_.data(),
                                   buffer_.data(), samples);
                row = buffer_.data();
            }
            // Once failed_ is set, libpng is never called again and the same error is rethrown.
            if (failed_ || !WriteOneRow(&state_, const_cast<png_bytep>(row))) Fail();
        }
        // Advanced only after every row of the band has succeeded.
        next_ += count;
    }

    void Finish() override {
        // Rows already written are not undone, so a short image throws here and leaves the file
        // incomplete.
        if (next_ != shape_.height) throw std::logic_error("image finished before its last row");
        PngChunks trailing;
        const ImageMetadata empty;
        const ImageMetadata& m = options_.metadata != nullptr ? *options_.metadata : empty;
        // std::min keeps `first` within range if pngText has shrunk since creation.
        PngTextList text(m, std::min(wroteText_, m.pngText.size()), !wroteXmp_, !wroteIptc_);
        text.AddTo(trailing);
        // EXIF is added after the image data only when there was none at creation; an EXIF block
        // present at creation is not written again.
        if (!wroteExif_) trailing.exif = &m.exif;
        if (failed_ || !WriteEnd(&state_, state_.endInfo, &trailing)) Fail();
        CloseAfterWriting(std::move(file_), displayName_);
    }

private:
    // After the library failed, its state is undefined: every later call
    // fails the same way without touching it.
    [[noreturn]] void Fail() {
        failed_ = true;
        if (state_.writeFailed) throw ImageFileError::System("write", displayName_, state_.writeErrno);
        throw ImageFileError::Problem(displayName_, state_.message[0] ? state_.message : "cannot encode PNG data");
    }

    // state_ is declared after file_, so the libpng structures are destroyed before the file is
    // closed.
    ImageShape shape_;
    std::string displayName_;
    ImageWriteOptions options_;
    UniqueFile file_;
    PngWriteHandle state_;
    std::vector<png_byte> buffer_;
    std::vector<uint16_t> values_;
    size_t wroteText_ = 0;
    bool wroteXmp_ = false, wroteIptc_ = false, wroteExif_ = false;
    int32_t next_ = 0;
    bool failed_ = false;
};

}  // namespace

// Does not check the shape: CreateImageRowWriter and WritePng do that before calling.
std::unique_ptr<ImageRowWriter> CreatePngRows(const std::string& file, const ImageShape& shape,
                                              const std::string& displayName, const ImageWriteOptions& options) {
    return std::make_unique<PngRowWriter>(file, shape, displayName, options);
}

void WritePng(const std::string& path, const ImageBuffer& image, const std::string& displayName,
              const ImageWriteOptions& options) {
    // The buffer and the PNG capacity are checked before any file is created, so a refused image
    // leaves no file behind.
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = PngCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);
    const std::unique_ptr<ImageRowWriter> writer = CreatePngRows(path, ShapeOf(image), displayName, options);
    // If WriteAllRows throws, the writer is destroyed without Finish and the file is left
    // incomplete.
    WriteAllRows(*writer, image, options.original16);
}

}  // namespace qhost

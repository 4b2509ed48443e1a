// Reading JPEG files a band of rows at a time. As with PNG, the functions
// that call setjmp hold only plain data; everything with a destructor lives
// outside them.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_jpeg.h"
#include "imagefile/image_jpeg_error.h"
#include "imagefile/image_jpeg_rows.h"

namespace qhost {

namespace {

// Plain data shared by the setjmp functions below, so a longjmp out of the library skips no
// destructor; created records whether jpeg_create_decompress ran, so cleanup destroys only what
// exists.
struct JpegReadState {
    jpeg_decompress_struct info;
    JpegErrorState error;
    bool created = false;
    // Filled by ReadHeader.
    JOCTET* icc = nullptr;
    unsigned int iccBytes = 0;
};

// Each setjmp function returns false when error_exit jumped back, and the caller then reads the
// message from state->error. The APP2 markers must be saved before jpeg_read_header so that
// jpeg_read_icc_profile can assemble the profile from them; a file without a profile leaves icc
// null and iccBytes zero.
bool ReadHeader(JpegReadState* state, std::FILE* file) {
    if (setjmp(state->error.jump)) return false;
    jpeg_create_decompress(&state->info);
    state->created = true;
    jpeg_stdio_src(&state->info, file);
    jpeg_save_markers(&state->info, JPEG_APP0 + 2, 0xFFFF);  // the colour profile
    jpeg_read_header(&state->info, TRUE);
    if (!jpeg_read_icc_profile(&state->info, &state->icc, &state->iccBytes)) {
        state->icc = nullptr;
        state->iccBytes = 0;
    }
    return true;
}

bool StartDecoding(JpegReadState* state, J_COLOR_SPACE space) {
    if (setjmp(state->error.jump)) return false;
    state->info.out_color_space = space;
    state->info.dct_method = JDCT_ISLOW;  // exact integer transform, the same on every build
    jpeg_start_decompress(&state->info);
    return true;
}

// Each call to jpeg_read_scanlines gets one row pointer, and y advances by the rows it returns, so
// rows land rowBytes apart: count 3 with rowBytes 300 writes at offsets 0, 300 and 600.
bool DecodeRows(JpegReadState* state, uint8_t* rows, size_t rowBytes, int32_t count) {
    if (setjmp(state->error.jump)) return false;
    for (int32_t y = 0; y < count;) {
        JSAMPROW row = rows + size_t(y) * rowBytes;
        y += int32_t(jpeg_read_scanlines(&state->info, &row, 1));
    }
    return true;
}

bool FinishDecoding(JpegReadState* state) {
    if (setjmp(state->error.jump)) return false;
    jpeg_finish_decompress(&state->info);
    return true;
}

// The library's structures, destroyed with the reader (or when opening it
// fails half-way).
struct JpegReadHandle : JpegReadState {
    // JpegReadState() zero-fills the library structures and the jump buffer before the default
    // member initializers apply.
    JpegReadHandle() : JpegReadState() {}
    JpegReadHandle(const JpegReadHandle&) = delete;
    JpegReadHandle& operator=(const JpegReadHandle&) = delete;
    // Also runs when the reader's constructor throws after ReadHeader; std::free of a null icc
    // does nothing.
    ~JpegReadHandle() {
        if (created) jpeg_destroy_decompress(&info);
        std::free(icc);
    }
};

// A message about a premature end marks the file as truncated; any other library message is passed
// on, and an empty one, where nothing was formatted, gets a generic text.
[[noreturn]] void Fail(const JpegReadState& state, const std::string& path) {
    const std::string message = state.error.message;
    if (message.find("Premature end") != std::string::npos) throw ImageFileError::Truncated(path);
    throw ImageFileError::Problem(path, message.empty() ? "cannot decode JPEG data" : message);
}

// Called after jpeg_read_header, when the profile and the frame's quantization tables are loaded;
// table 0 is taken as the luminance table, and an estimate of 0 leaves jpegQuality unset.
void ReadJpegMetadata(const jpeg_decompress_struct& info, const JpegReadState& state, ImageMetadata& metadata) {
    if (state.icc != nullptr) metadata.iccProfile.assign(state.icc, state.icc + state.iccBytes);
    // A JFIF header without a unit and with equal densities says nothing.
    if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0 &&
        !(info.density_unit == 0 && info.X_density == info.Y_density)) {
        // Unit 1 is per inch and 2 per centimetre; 0 gives only an aspect ratio, such as 1:2, kept
        // with ResolutionUnit::None.
        const ResolutionUnit unit = info.density_unit == 1   ? ResolutionUnit::Inch
                                    : info.density_unit == 2 ? ResolutionUnit::Centimetre
                                                             : ResolutionUnit::None;
        metadata.resolution = ImageResolution{double(info.X_density), double(info.Y_density), unit};
    }
    if (info.quant_tbl_ptrs[0] != nullptr) {
        const int quality = EstimateJpegQuality(info.quant_tbl_ptrs[0]->quantval);
        if (quality > 0) metadata.jpegQuality = quality;
    }
}

}  // namespace

// For each quality from 1 to 100 the standard table is scaled as an encoder would scale it, and
// the sum of absolute differences from the given table is kept; the smallest sum wins, the lowest
// quality on a tie. Below 50 the scale is 5000/quality, from 50 it is 200 − 2·quality: quality 50
// gives 100 (entries unchanged), 25 gives 200 (doubled), and 90 gives 20, so an entry of 50
// becomes (50·20+50)/100 = 10.
int EstimateJpegQuality(const uint16_t* table) {
    // The example luminance table every common encoder scales.
    static const unsigned kStandard[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    int best = 0;
    unsigned bestDistance = ~0u;
    for (int quality = 1; quality <= 100; ++quality) {
        const unsigned scale = quality < 50 ? 5000u / unsigned(quality) : 200u - 2u * unsigned(quality);
        unsigned distance = 0;
        for (int i = 0; i < 64; ++i) {
            long value = (long(kStandard[i]) * scale + 50) / 100;
            // Quality 100 scales every entry to 0, which clamps to 1; quality 1 scales by 5000,
            // and large entries clamp to 255.
            value = value < 1 ? 1 : value > 255 ? 255 : value;
            distance += unsigned(std::labs(value - long(table[i])));
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    // Tables of other encoders differ in most entries.
    return bestDistance <= 64 ? best : 0;
}

namespace {

// A file the library finds corrupt or cut short while decoding fails at
// the band where it does.
class JpegRowReader final : public ImageRowReader {
public:
    // The order matters: err must point to the handlers before jpeg_create_decompress runs inside
    // ReadHeader, and the colour space, precision and size are known only after the header.
    // Warnings about the data do not jump, so corruptData is checked after each step as well.
    JpegRowReader(const std::string& path, ImageMetadata* metadata, ShapeLimit limit)
        : path_(path), file_(OpenForReading(path)) {
        state_.info.err = &state_.error.manager;
        InstallJpegErrorHandlers(state_.error);
        if (!ReadHeader(&state_, file_.get()) || state_.error.corruptData) Fail(state_, path_);

        ColorModel model = ColorModel::RGB;
        J_COLOR_SPACE space = JCS_RGB;
        // YCbCr and RGB files are both decoded to RGB and greyscale stays grey; every other colour
        // space, CMYK among them, is refused.
        switch (state_.info.jpeg_color_space) {
            case JCS_GRAYSCALE: model = ColorModel::Grey; space = JCS_GRAYSCALE; break;
            case JCS_YCbCr:
            case JCS_RGB: break;
            default:
                throw ImageFileError::Problem(path_, "unsupported JPEG colour space (only greyscale and RGB)");
        }
        if (state_.info.data_precision != 8)
            throw ImageFileError::Problem(path_, "unsupported " + std::to_string(state_.info.data_precision) +
                                                     "-bit JPEG samples");
        // The size is checked against the limit before any row is decoded.
        const std::string problem =
            ShapeProblem(limit, state_.info.image_width, state_.info.image_height, 8, model, 0);
        if (!problem.empty()) throw ImageFileError::Problem(path_, problem);
        shape_.width = int32_t(state_.info.image_width);
        shape_.height = int32_t(state_.info.image_height);
        shape_.depth = 8;
        shape_.model = model;
        if (metadata != nullptr) ReadJpegMetadata(state_.info, state_, *metadata);
        if (!StartDecoding(&state_, space) || state_.error.corruptData) Fail(state_, path_);
    }

    void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) override {
        (void)originals;  // 8-bit samples only
        // Written as count > height − next_ so that the bound cannot overflow: with height 100 and
        // next_ 90, at most 10 rows may be asked for.
        if (count < 0 || count > shape_.height - next_) throw std::logic_error("rows read past the end of the image");
        // failed_ is tested first, so DecodeRows never touches the library again after a failure.
        Check(!failed_ && DecodeRows(&state_, rows, shape_.rowBytes(), count));
        next_ += count;
    }

    void Finish(ImageMetadata* metadata) override {
        (void)metadata;  // every marker precedes the image data
        Check(!failed_ && FinishDecoding(&state_));
    }

private:
    // After the library failed, its state is undefined: every later call
    // fails the same way without touching it.
    void Check(bool ok) {
        if (ok && !state_.error.corruptData) return;
        failed_ = true;
        Fail(state_, path_);
    }

    std::string path_;
    UniqueFile file_;
    // Declared after file_, so the decompressor is destroyed before the file is closed.
    JpegReadHandle state_;
    int32_t next_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ImageRowReader> OpenJpegRows(const std::string& path, ImageMetadata* metadata, ShapeLimit limit) {
    return std::make_unique<JpegRowReader>(path, metadata, limit);
}

// Reads the whole image through the same row reader, held to the whole-image limit; without extras
// no metadata is gathered.
ImageBuffer ReadJpeg(const std::string& path, ImageFileExtras* extras) {
    ImageMetadata* metadata = extras != nullptr ? &extras->metadata : nullptr;
    const std::unique_ptr<ImageRowReader> reader = OpenJpegRows(path, metadata, ShapeLimit::WholeImage);
    return ReadAllRows(*reader, path, metadata, nullptr);
}

}  // namespace qhost

// Writing JPEG files. As in reading, the function that calls setjmp holds
// only plain data; the segments and the file belong to WriteJpeg.
#include <cerrno>
#include <cstring>
#include <vector>

#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_jpeg.h"
#include "imagefile/image_jpeg_error.h"
#if defined(QUILLANTRIX_HAVE_EXIV2)
#include "imagefile/image_embedded_metadata.h"
#endif

namespace qhost {

namespace {

// A marker segment holds at most 65533 bytes after its length.
constexpr size_t kMaxSegmentBytes = 65533;

struct Segment {
    int marker;
    const JOCTET* data;
    unsigned int bytes;
};

struct JpegWriteState {
    jpeg_compress_struct info;
    JpegErrorState error;
    bool created = false;
};

struct JpegSettings {
    int quality = kDefaultJpegQuality;
    const ImageMetadata* metadata = nullptr;
    const Segment* segments = nullptr;
    size_t segmentCount = 0;
};

void SetDensity(jpeg_compress_struct& info, const ImageResolution& r) {
    if (r.x < 1 || r.y < 1 || r.x > 65535 || r.y > 65535) return;
    info.density_unit = r.unit == ResolutionUnit::Inch ? 1 : r.unit == ResolutionUnit::Centimetre ? 2 : 0;
    info.X_density = UINT16(r.x + 0.5);
    info.Y_density = UINT16(r.y + 0.5);
}

bool Encode(JpegWriteState* state, std::FILE* file, const ImageBuffer* image, const JpegSettings* settings) {
    if (setjmp(state->error.jump)) return false;
    jpeg_create_compress(&state->info);
    state->created = true;
    jpeg_stdio_dest(&state->info, file);
    state->info.image_width = JDIMENSION(image->width);
    state->info.image_height = JDIMENSION(image->height);
    state->info.input_components = image->channels();
    state->info.in_color_space = image->model == ColorModel::Grey ? JCS_GRAYSCALE : JCS_RGB;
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
    while (state->info.next_scanline < state->info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image->row(int32_t(state->info.next_scanline)));
        jpeg_write_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_compress(&state->info);
    return true;
}

struct JpegWriteGuard {
    JpegWriteState& state;
    ~JpegWriteGuard() {
        if (state.created) jpeg_destroy_compress(&state.info);
    }
};

std::vector<JOCTET> Prefixed(const char* prefix, size_t prefixBytes, const uint8_t* data, size_t bytes) {
    std::vector<JOCTET> segment(prefix, prefix + prefixBytes);
    segment.insert(segment.end(), data, data + bytes);
    return segment;
}

}  // namespace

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

void WriteJpeg(const std::string& path, const ImageBuffer& image, const std::string& displayName,
               const ImageWriteOptions& options) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = JpegCannotHold(image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);

    JpegSettings settings;
    settings.metadata = options.metadata;
    if (options.jpegQuality)
        settings.quality = *options.jpegQuality;
    else if (options.metadata != nullptr && options.metadata->jpegQuality)
        settings.quality = *options.metadata->jpegQuality;
    std::vector<std::vector<JOCTET>> blocks;
    std::vector<Segment> segments;
    auto add = [&](int marker, std::vector<JOCTET> block, const char* what) {
        if (block.size() > kMaxSegmentBytes) {
            if (options.leftOut) options.leftOut(what + std::string(" is too large for a JPEG segment"));
            return;
        }
        blocks.push_back(std::move(block));
        segments.push_back(Segment{marker, blocks.back().data(), unsigned(blocks.back().size())});
    };
    if (const ImageMetadata* m = options.metadata) {
        if (!m->exif.empty()) add(JPEG_APP0 + 1, Prefixed("Exif\0\0", 6, m->exif.data(), m->exif.size()), "the EXIF");
        if (!m->xmp.empty()) {
            static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
            add(JPEG_APP0 + 1,
                Prefixed(kXmp, sizeof kXmp, reinterpret_cast<const uint8_t*>(m->xmp.data()), m->xmp.size()),
                "the XMP");
        }
#if defined(QUILLANTRIX_HAVE_EXIV2)
        if (!m->iptc.empty()) {
            const std::vector<uint8_t> resources = PhotoshopIptcBlock(m->iptc);
            if (!resources.empty())
                add(JPEG_APP0 + 13, Prefixed("Photoshop 3.0", 14, resources.data(), resources.size()), "the IPTC");
        }
#endif
    }

    UniqueFile file = OpenForWriting(path, displayName);
    {
        JpegWriteState state{};
        JpegWriteGuard guard{state};
        state.info.err = &state.error.manager;
        InstallJpegErrorHandlers(state.error);
        settings.segments = segments.data();
        settings.segmentCount = segments.size();
        if (!Encode(&state, file.get(), &image, &settings)) {
            if (std::ferror(file.get())) throw ImageFileError::System("write", displayName, errno);
            throw ImageFileError::Problem(displayName, state.error.message[0] ? state.error.message
                                                                              : "cannot encode JPEG data");
        }
    }
    CloseAfterWriting(std::move(file), displayName);
}

}  // namespace qhost

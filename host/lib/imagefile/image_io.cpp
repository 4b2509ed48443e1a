#include "imagefile/image_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "imagefile/image_file.h"
#include "imagefile/image_netpbm.h"
#include "imagefile/image_stream.h"
#include "imagefile/image_temp_file.h"
#if defined(QUILLANTRIX_HAVE_TIFF)
#include "imagefile/image_tiff.h"
#endif
#if defined(QUILLANTRIX_HAVE_PNG)
#include "imagefile/image_png.h"
#endif
#if defined(QUILLANTRIX_HAVE_JPEG)
#include "imagefile/image_jpeg.h"
#endif
#if defined(QUILLANTRIX_HAVE_EXIV2)
#include "imagefile/image_embedded_metadata.h"
#endif

namespace qhost {

namespace {

struct Signature {
    const char* bytes;
    size_t length;
    ImageFileFormat format;
};

const Signature kSignatures[] = {
    {"II*\0", 4, ImageFileFormat::TIFF}, {"MM\0*", 4, ImageFileFormat::TIFF},
    {"II+\0", 4, ImageFileFormat::TIFF}, {"MM\0+", 4, ImageFileFormat::TIFF},
    {"\x89PNG\r\n\x1a\n", 8, ImageFileFormat::PNG}, {"\xff\xd8\xff", 3, ImageFileFormat::JPEG},
    {"P5", 2, ImageFileFormat::PGM}, {"P6", 2, ImageFileFormat::PPM},
    {"P7", 2, ImageFileFormat::PAM}, {"Pf", 2, ImageFileFormat::PFM},
    {"PF", 2, ImageFileFormat::PFM},
};

struct Extension {
    const char* name;
    ImageFileFormat format;
};

const Extension kExtensions[] = {
    {"tif", ImageFileFormat::TIFF}, {"tiff", ImageFileFormat::TIFF}, {"png", ImageFileFormat::PNG},
    {"jpg", ImageFileFormat::JPEG}, {"jpeg", ImageFileFormat::JPEG},
    {"pgm", ImageFileFormat::PGM},  {"ppm", ImageFileFormat::PPM},   {"pam", ImageFileFormat::PAM},
    {"pfm", ImageFileFormat::PFM},
};

std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string AvailableExtensions() {
    std::string list;
    for (const Extension& extension : kExtensions) {
        if (!ImageFileFormatAvailable(extension.format)) continue;
        list += list.empty() ? "." : ", .";
        list += extension.name;
    }
    return list;
}

NetpbmKind NetpbmKindOf(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::PPM: return NetpbmKind::PPM;
        case ImageFileFormat::PAM: return NetpbmKind::PAM;
        case ImageFileFormat::PFM: return NetpbmKind::PFM;
        default: return NetpbmKind::PGM;
    }
}

// Why the format cannot hold the image, or an empty string.
std::string CannotHold(ImageFileFormat format, const ImageBuffer& image) {
    switch (format) {
        case ImageFileFormat::TIFF:
#if defined(QUILLANTRIX_HAVE_TIFF)
            return TiffCannotHold(image);
#else
            return {};
#endif
        case ImageFileFormat::PNG:
#if defined(QUILLANTRIX_HAVE_PNG)
            return PngCannotHold(image);
#else
            return {};
#endif
        case ImageFileFormat::JPEG:
#if defined(QUILLANTRIX_HAVE_JPEG)
            return JpegCannotHold(image);
#else
            return {};
#endif
        default:
            return NetpbmCannotHold(image, NetpbmKindOf(format));
    }
}

// Checks everything that can be checked before a file is created.
ImageFileFormat CheckedOutputFormat(const std::string& path, const ImageBuffer& image) {
    return CheckImageWritableAs(ImageFileFormatForPath(path), path, image);
}

}  // namespace

ImageFileError NotInThisBuild(const std::string& path, ImageFileFormat format) {
    return ImageFileError::Problem(path, std::string(ImageFileFormatName(format)) +
                                             " files are not supported in this build");
}

ImageFileFormat CheckShapeWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& shape) {
    if (!ImageFileFormatAvailable(format)) throw NotInThisBuild(path, format);
    const std::string layout = RowLayoutProblem(shape.width, shape.height, shape.depth, shape.model, shape.alphaChannels);
    if (!layout.empty()) throw ImageFileError::Problem(path, "cannot write an invalid image: " + layout);
    const std::string cannotHold = CannotHold(format, shape);
    if (!cannotHold.empty()) throw ImageFileError::Problem(path, cannotHold);
    return format;
}

ImageFileFormat CheckImageWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& image) {
    if (!ImageFileFormatAvailable(format)) throw NotInThisBuild(path, format);
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(path, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = CannotHold(format, image);
    if (!cannotHold.empty()) throw ImageFileError::Problem(path, cannotHold);
    return format;
}

void WriteImageAs(ImageFileFormat format, const std::string& path, const ImageBuffer& image,
                  const std::string& displayName, const ImageWriteOptions& options) {
    switch (format) {
        case ImageFileFormat::TIFF:
#if defined(QUILLANTRIX_HAVE_TIFF)
            WriteTiff(path, image, displayName, options);
            return;
#else
            throw NotInThisBuild(displayName, format);
#endif
        case ImageFileFormat::PNG:
#if defined(QUILLANTRIX_HAVE_PNG)
            WritePng(path, image, displayName, options);
            return;
#else
            throw NotInThisBuild(displayName, format);
#endif
        case ImageFileFormat::JPEG:
#if defined(QUILLANTRIX_HAVE_JPEG)
            WriteJpeg(path, image, displayName, options);
            return;
#else
            throw NotInThisBuild(displayName, format);
#endif
        default:
            WriteNetpbm(path, image, NetpbmKindOf(format), displayName, options.original16);
            return;
    }
}

const char* ImageFileFormatName(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::TIFF: return "TIFF";
        case ImageFileFormat::PNG: return "PNG";
        case ImageFileFormat::JPEG: return "JPEG";
        case ImageFileFormat::PGM: return "PGM";
        case ImageFileFormat::PPM: return "PPM";
        case ImageFileFormat::PAM: return "PAM";
        case ImageFileFormat::PFM: return "PFM";
    }
    return "unknown";
}

bool ImageFileFormatAvailable(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::TIFF:
#if defined(QUILLANTRIX_HAVE_TIFF)
            return true;
#else
            return false;
#endif
        case ImageFileFormat::PNG:
#if defined(QUILLANTRIX_HAVE_PNG)
            return true;
#else
            return false;
#endif
        case ImageFileFormat::JPEG:
#if defined(QUILLANTRIX_HAVE_JPEG)
            return true;
#else
            return false;
#endif
        default:
            return true;
    }
}

ImageFileFormat DetectImageFileFormat(const std::string& path) {
    UniqueFile file = OpenForReading(path);
    unsigned char head[8] = {};
    errno = 0;
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (std::ferror(file.get())) throw ImageFileError::System("read", path, errno);
    if (got == 0) throw ImageFileError::Problem(path, "file is empty");
    bool cutShort = false;
    for (const Signature& signature : kSignatures) {
        const size_t compared = std::min(got, signature.length);
        if (std::memcmp(head, signature.bytes, compared) != 0) continue;
        if (compared == signature.length) return signature.format;
        cutShort = true;
    }
    if (cutShort) throw ImageFileError::Truncated(path);
    if (head[0] == 'P' && got >= 2 && head[1] >= '1' && head[1] <= '4')
        throw ImageFileError::Problem(path, "plain and bitmap netpbm files (P1 to P4) are not supported");
    throw ImageFileError::Problem(path, "not a TIFF, PNG, JPEG or netpbm image file");
}

ImageFileFormat ImageFileFormatForPath(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    for (const Extension& known : kExtensions) {
        if (extension != known.name) continue;
        if (!ImageFileFormatAvailable(known.format)) throw NotInThisBuild(path, known.format);
        return known.format;
    }
    const std::string named = extension.empty() ? "no extension" : "unknown extension '." + extension + "'";
    throw ImageFileError::Problem(path, named + " (use " + AvailableExtensions() + ")");
}

bool IsStreamPath(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) != S_IFREG && (st.st_mode & S_IFMT) != S_IFDIR;
}

ImageBuffer ReadImageOfFormat(ImageFileFormat format, const std::string& path, ImageFileExtras* extras) {
    switch (format) {
        case ImageFileFormat::TIFF:
#if defined(QUILLANTRIX_HAVE_TIFF)
            return ReadTiff(path, extras);
#else
            throw NotInThisBuild(path, format);
#endif
        case ImageFileFormat::PNG:
#if defined(QUILLANTRIX_HAVE_PNG)
            return ReadPng(path, extras);
#else
            throw NotInThisBuild(path, format);
#endif
        case ImageFileFormat::JPEG:
#if defined(QUILLANTRIX_HAVE_JPEG)
            return ReadJpeg(path, extras);
#else
            throw NotInThisBuild(path, format);
#endif
        default:
            return ReadNetpbm(path, extras);
    }
}

ImageBuffer ReadImage(const std::string& path) {
    if (IsStreamPath(path)) {
        UniqueFile stream = OpenForReading(path);
        return ReadImageStream(stream.get(), path);
    }
    return ReadImageOfFormat(DetectImageFileFormat(path), path, nullptr);
}

ImageBuffer ReadImage(const std::string& path, ImageFileExtras& extras, std::string* unreadMetadata) {
    if (IsStreamPath(path)) {
        UniqueFile stream = OpenForReading(path);
        return ReadImageStream(stream.get(), path, &extras, unreadMetadata);
    }
    const ImageFileFormat format = DetectImageFileFormat(path);
    ImageBuffer image = ReadImageOfFormat(format, path, &extras);
#if defined(QUILLANTRIX_HAVE_EXIV2)
    if (format == ImageFileFormat::TIFF || format == ImageFileFormat::PNG || format == ImageFileFormat::JPEG) {
        const std::string unread = ReadEmbeddedMetadata(path, extras.metadata);
        if (unreadMetadata != nullptr) *unreadMetadata = unread;
    }
#else
    (void)unreadMetadata;
#endif
    return image;
}

ImageFileFormat CheckImageWritable(const std::string& path, const ImageBuffer& image) {
    return CheckedOutputFormat(path, image);
}

void WriteImage(const std::string& path, const ImageBuffer& image) {
    WriteImageAs(CheckedOutputFormat(path, image), path, image, path);
}

void WriteImageAtomically(const std::string& path, const ImageBuffer& image) {
    const ImageFileFormat format = CheckedOutputFormat(path, image);
    TemporaryFile temporary = TemporaryFile::CreateBeside(path);
    WriteImageAs(format, temporary.path(), image, path);
    temporary.CommitTo(path);
}

}  // namespace qhost

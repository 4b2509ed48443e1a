/*
 * Picks an image format from a file's first bytes when reading and from the path's extension when
 * writing, then dispatches to that format's reader or writer. Before any file is created, writing
 * checks that the buffer is consistent and that the format can hold it. WriteImageAtomically then
 * writes to a temporary file that is renamed over the target. Pipes and devices skip detection and
 * go straight to the stream reader with the file already open. EXIF, XMP and IPTC are read through
 * exiv2 only for TIFF, PNG and JPEG.
 */
#include "imagefile/image_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "imagefile/image_embedded_metadata.h"
#include "imagefile/image_file.h"
#include "imagefile/image_jpeg.h"
#include "imagefile/image_netpbm.h"
#include "imagefile/image_png.h"
#include "imagefile/image_stream.h"
#include "imagefile/image_temp_file.h"
#include "imagefile/image_tiff.h"

namespace qhost {

namespace {

// length is explicit because some signatures contain NUL bytes, where strlen would stop early.
struct Signature {
    const char* bytes;
    size_t length;
    ImageFileFormat format;
};

// DetectImageFileFormat tries these in order. The longest entry is 8 bytes, which matches the size
// of the header it reads.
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

// This order is also the order in which ExtensionList names the extensions in error messages.
const Extension kExtensions[] = {
    {"tif", ImageFileFormat::TIFF}, {"tiff", ImageFileFormat::TIFF}, {"png", ImageFileFormat::PNG},
    {"jpg", ImageFileFormat::JPEG}, {"jpeg", ImageFileFormat::JPEG},
    {"pgm", ImageFileFormat::PGM},  {"ppm", ImageFileFormat::PPM},   {"pam", ImageFileFormat::PAM},
    {"pfm", ImageFileFormat::PFM},
};

std::string ExtensionOf(const std::string& path) {
    // Both '/' and '\\' count as separators. Examples: "Out/A.TIFF" gives "tiff", "a.tar.gz" gives
    // "gz", and "dir.d/image" or ".png" give an empty string, because a leading dot does not start
    // an extension.
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string ExtensionList() {
    // Builds ".tif, .tiff, .png, .jpg, .jpeg, .pgm, .ppm, .pam, .pfm", with a comma before every
    // entry but the first.
    std::string list;
    for (const Extension& extension : kExtensions) {
        list += list.empty() ? "." : ", .";
        list += extension.name;
    }
    return list;
}

NetpbmKind NetpbmKindOf(ImageFileFormat format) {
    // In this file it is reached from default branches, after TIFF, PNG and JPEG are handled, so
    // PGM is the only format left to fall to the default.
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
        case ImageFileFormat::TIFF: return TiffCannotHold(image);
        case ImageFileFormat::PNG: return PngCannotHold(image);
        case ImageFileFormat::JPEG: return JpegCannotHold(image);
        default:
            return NetpbmCannotHold(image, NetpbmKindOf(format));
    }
}

// Checks everything that can be checked before a file is created.
ImageFileFormat CheckedOutputFormat(const std::string& path, const ImageBuffer& image) {
    // The extension is resolved first, so an unknown extension throws before the image is
    // examined.
    return CheckImageWritableAs(ImageFileFormatForPath(path), path, image);
}

}  // namespace

ImageFileFormat CheckShapeWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& shape) {
    // The layout is checked from the shape's fields alone instead of through ImageBufferProblem,
    // so empty pixel storage passes.
    const std::string layout = RowLayoutProblem(shape.width, shape.height, shape.depth, shape.model, shape.alphaChannels);
    if (!layout.empty()) throw ImageFileError::Problem(path, "cannot write an invalid image: " + layout);
    const std::string cannotHold = CannotHold(format, shape);
    if (!cannotHold.empty()) throw ImageFileError::Problem(path, cannotHold);
    return format;
}

ImageFileFormat CheckImageWritableAs(ImageFileFormat format, const std::string& path, const ImageBuffer& image) {
    // Consistency is checked first, so a broken buffer never reaches a format's CannotHold check.
    // The format is returned unchanged so that calls can chain, as CheckedOutputFormat does.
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
            WriteTiff(path, image, displayName, options);
            return;
        case ImageFileFormat::PNG:
            WritePng(path, image, displayName, options);
            return;
        case ImageFileFormat::JPEG:
            WriteJpeg(path, image, displayName, options);
            return;
        default:
            // Of the options, the netpbm writer receives only original16.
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
    // Reached only for a value outside the enum, because every enumerator returns inside the
    // switch.
    return "unknown";
}

ImageFileFormat DetectImageFileFormat(const std::string& path) {
    UniqueFile file = OpenForReading(path);
    unsigned char head[8] = {};
    errno = 0;
    // A short file fills only got bytes. The bytes after them stay zero and are never compared.
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (std::ferror(file.get())) throw ImageFileError::System("read", path, errno);
    if (got == 0) throw ImageFileError::Problem(path, "file is empty");
    bool cutShort = false;
    for (const Signature& signature : kSignatures) {
        // Only the bytes present are compared. A file holding just "P" matches every netpbm prefix
        // without completing one, so it is reported as truncated, not unknown. A later full match
        // still wins, because the loop goes on.
        const size_t compared = std::min(got, signature.length);
        if (std::memcmp(head, signature.bytes, compared) != 0) continue;
        if (compared == signature.length) return signature.format;
        cutShort = true;
    }
    if (cutShort) throw ImageFileError::Truncated(path);
    // Reached only when no signature matched, not even partly; for example, a file beginning "P3".
    if (head[0] == 'P' && got >= 2 && head[1] >= '1' && head[1] <= '4')
        throw ImageFileError::Problem(path, "plain and bitmap netpbm files (P1 to P4) are not supported");
    throw ImageFileError::Problem(path, "not a TIFF, PNG, JPEG or netpbm image file");
}

ImageFileFormat ImageFileFormatForPath(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    for (const Extension& known : kExtensions)
        if (extension == known.name) return known.format;
    const std::string named = extension.empty() ? "no extension" : "unknown extension '." + extension + "'";
    // For example, "photo.gif" gives "unknown extension '.gif' (use .tif, .tiff, ...)".
    throw ImageFileError::Problem(path, named + " (use " + ExtensionList() + ")");
}

bool IsStreamPath(const std::string& path) {
    struct stat st;
    // Any existing entry that is neither a regular file nor a directory counts. A path that cannot
    // be stat-ed gives false, so the error comes from the later open.
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) != S_IFREG && (st.st_mode & S_IFMT) != S_IFDIR;
}

ImageBuffer ReadImageOfFormat(ImageFileFormat format, const std::string& path, ImageFileExtras* extras) {
    switch (format) {
        case ImageFileFormat::TIFF: return ReadTiff(path, extras);
        case ImageFileFormat::PNG: return ReadPng(path, extras);
        case ImageFileFormat::JPEG: return ReadJpeg(path, extras);
        default:
            return ReadNetpbm(path, extras);
    }
}

ImageBuffer ReadImage(const std::string& path) {
    if (IsStreamPath(path)) {
        // DetectImageFileFormat opens the path and reads from it on its own, so here the file is
        // opened once and handed straight to the stream reader.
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
    // exiv2 is run only for these three formats. For netpbm, extras.metadata keeps whatever the
    // reader set.
    if (format == ImageFileFormat::TIFF || format == ImageFileFormat::PNG || format == ImageFileFormat::JPEG) {
        const std::string unread = ReadEmbeddedMetadata(path, extras.metadata);
        // The message is dropped when the caller passes null, and the image is returned either
        // way.
        if (unreadMetadata != nullptr) *unreadMetadata = unread;
    }
    return image;
}

ImageFileFormat CheckImageWritable(const std::string& path, const ImageBuffer& image) {
    return CheckedOutputFormat(path, image);
}

void WriteImage(const std::string& path, const ImageBuffer& image) {
    // The path serves as both the file and displayName. A failure partway through can leave a
    // partly written target.
    WriteImageAs(CheckedOutputFormat(path, image), path, image, path);
}

void WriteImageAtomically(const std::string& path, const ImageBuffer& image) {
    // Checking comes before the temporary file exists, so a refused image creates nothing. If
    // WriteImageAs throws, CommitTo is never reached and the temporary file goes out of scope
    // uncommitted.
    const ImageFileFormat format = CheckedOutputFormat(path, image);
    TemporaryFile temporary = TemporaryFile::CreateBeside(path);
    WriteImageAs(format, temporary.path(), image, path);
    temporary.CommitTo(path);
}

}  // namespace qhost

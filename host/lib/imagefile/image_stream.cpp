/*
 * Lets images be read from and written to stdio streams by way of a temporary file, because the
 * readers and writers work on paths. Reading copies the whole stream into a spool file and then
 * reads that file. Writing encodes into a spool file and copies it to the stream only once
 * encoding has succeeded. Errors from the file-based code name the spool path, and Renamed
 * rewrites them to name displayName. On Windows the streams are switched to binary mode.
 */
#include "imagefile/image_stream.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_temp_file.h"

namespace qhost {

void BinaryMode(std::FILE* stream) {
#if defined(_WIN32)
    // Text mode would translate line endings and corrupt the image bytes.
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

TemporaryFile SpoolFile(const std::string& displayName) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) throw ImageFileError::Problem(displayName, "no temporary folder to hold it: " + ec.message());
    return TemporaryFile::CreateBeside((folder / "quillantrix-spool").string());
}

ImageFileError Renamed(const ImageFileError& e, const std::string& spool, const std::string& displayName) {
    std::string message = e.what();
    const std::string quoted = QuotedPath(spool);
    // Replaces every quoted occurrence of the spool path, not only the first.
    for (size_t at = message.find(quoted); at != std::string::npos; at = message.find(quoted, at + 1))
        message.replace(at, quoted.size(), QuotedPath(displayName));
    return ImageFileError(displayName, message);
}


TemporaryFile SpoolStream(std::FILE* stream, const std::string& displayName) {
    BinaryMode(stream);
    TemporaryFile spool = SpoolFile(displayName);
    UniqueFile out = OpenForWriting(spool.path(), spool.path());
    char buffer[1 << 16];
    for (;;) {
        // errno is cleared so that the value reported after ferror comes from this read.
        errno = 0;
        const size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        if (got > 0) WriteAll(out.get(), buffer, got, spool.path());
        // A short read ends the loop, and ferror tells end of file apart from a read error.
        if (got < sizeof buffer) {
            if (std::ferror(stream)) throw ImageFileError::System("read", displayName, errno);
            break;
        }
    }
    // The spool is closed with its error checks before ReadImage opens it, so all of its bytes are
    // on disk.
    CloseAfterWriting(std::move(out), spool.path());
    return spool;
}

void CopyFileToStream(const std::string& file, std::FILE* stream, const std::string& displayName) {
    BinaryMode(stream);
    UniqueFile in = OpenForReading(file);
    char buffer[1 << 16];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
        if (got > 0) {
            errno = 0;
            if (std::fwrite(buffer, 1, got, stream) != got)
                throw ImageFileError::System("write", displayName, errno);
        }
        if (got < sizeof buffer) {
            if (std::ferror(in.get())) throw ImageFileError::System("read", file, errno);
            break;
        }
    }
    errno = 0;
    // Flushed here so that buffered write errors surface as an ImageFileError naming displayName.
    if (std::fflush(stream) != 0) throw ImageFileError::System("write", displayName, errno);
}

ImageBuffer ReadImageStream(std::FILE* stream, const std::string& displayName, ImageFileExtras* extras,
                            std::string* unreadMetadata) {
    TemporaryFile spool = SpoolStream(stream, displayName);
    try {
        return extras != nullptr ? ReadImage(spool.path(), *extras, unreadMetadata) : ReadImage(spool.path());
    } catch (const ImageFileError& e) {
        throw Renamed(e, spool.path(), displayName);
    }
}

void WriteImageStream(ImageFileFormat format, std::FILE* stream, const ImageBuffer& image,
                      const std::string& displayName, const ImageWriteOptions& options) {
    TemporaryFile spool = SpoolFile(displayName);
    try {
        // The whole image is encoded into the spool before the stream receives anything, so a
        // failed encode writes nothing to the stream.
        WriteImageAs(format, spool.path(), image, displayName, options);
    } catch (const ImageFileError& e) {
        throw Renamed(e, spool.path(), displayName);
    }
    CopyFileToStream(spool.path(), stream, displayName);
}

}  // namespace qhost

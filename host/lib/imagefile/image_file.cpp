/*
 * Thin stdio wrappers for binary image files that open, read exactly, write everything and close,
 * turning each failure into an ImageFileError. Tell and seek pick the platform's 64-bit calls so
 * that large offsets survive.
 */
#include "imagefile/image_file.h"

#include <cerrno>

#include "imagefile/image_error.h"
#include "imagefile/image_temp_file.h"

namespace qhost {

int64_t TellFile(std::FILE* file) {
#if defined(_WIN32)
    return _ftelli64(file);
#else
    return int64_t(ftello(file));
#endif
}

bool SeekFile(std::FILE* file, int64_t offset, int origin) {
#if defined(_WIN32)
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, off_t(offset), origin) == 0;
#endif
}

UniqueFile OpenForReading(const std::string& path) {
    // errno is reset before each call, so the value read afterwards belongs to that call. A zero
    // left there becomes "unknown error".
    errno = 0;
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageFileError::System("open", path, errno);
    return file;
}

UniqueFile OpenForWriting(const std::string& path, const std::string& displayName) {
    // The lock from HoldWhileCreating is held only until this function returns, which covers the
    // fopen. The returned file outlives it.
    const std::unique_lock<std::mutex> hold = HoldWhileCreating(displayName);
    errno = 0;
    UniqueFile file(std::fopen(path.c_str(), "wb"));
    if (!file) throw ImageFileError::System("create", displayName, errno);
    return file;
}

void ReadExactly(std::FILE* file, void* data, size_t size, const std::string& displayName) {
    if (size == 0) return;
    errno = 0;
    const size_t got = std::fread(data, 1, size, file);
    if (got == size) return;
    // A short read counts as a read error only when ferror is set. Otherwise end of file came
    // first, and the file is reported as truncated.
    if (std::ferror(file)) throw ImageFileError::System("read", displayName, errno);
    throw ImageFileError::Truncated(displayName);
}

void WriteAll(std::FILE* file, const void* data, size_t size, const std::string& displayName) {
    if (size == 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file) != size)
        throw ImageFileError::System("write", displayName, errno);
}

void CloseAfterWriting(UniqueFile file, const std::string& displayName) {
    errno = 0;
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // The flush's errno is saved before fclose can overwrite it.
    const int flushError = errno;
    errno = 0;
    // release() hands the FILE to fclose so the UniqueFile does not close it again. The file is
    // closed even when flushing failed, and a flush failure is reported ahead of a close failure.
    const bool closed = std::fclose(file.release()) == 0;
    if (!flushed) throw ImageFileError::System("write", displayName, flushError);
    if (!closed) throw ImageFileError::System("write", displayName, errno);
}

int64_t RemainingBytes(std::FILE* file) {
    const int64_t here = TellFile(file);
    // Any failing tell or seek gives -1. On success the position is moved back to where it was
    // before the size is returned.
    if (here < 0 || !SeekFile(file, 0, SEEK_END)) return -1;
    const int64_t end = TellFile(file);
    if (!SeekFile(file, here, SEEK_SET)) return -1;
    return end < here ? -1 : end - here;
}

}  // namespace qhost

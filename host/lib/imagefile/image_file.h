// Plain stdio file access for the image readers and writers, with every
// failure turned into an ImageFileError naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qhost {

struct FileCloser {
    void operator()(std::FILE* file) const { if (file) std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens for binary reading; "cannot open 'p': reason" on failure.
UniqueFile OpenForReading(const std::string& path);
// Creates or truncates for binary writing; messages name displayName.
UniqueFile OpenForWriting(const std::string& path, const std::string& displayName);

// Reads exactly size bytes: "'p' is truncated" at the end of the file,
// "cannot read 'p': reason" on a read error.
void ReadExactly(std::FILE* file, void* data, size_t size, const std::string& displayName);
// Writes all bytes: "cannot write 'p': reason" otherwise.
void WriteAll(std::FILE* file, const void* data, size_t size, const std::string& displayName);
// Flushes and closes, reporting a failure of either (a full disk often
// shows only here).
void CloseAfterWriting(UniqueFile file, const std::string& displayName);

// Bytes from the current position to the end of the file, or -1 when the
// file cannot tell (not seekable). The position is left unchanged.
int64_t RemainingBytes(std::FILE* file);

// 64-bit positions on every platform (files larger than 2 GiB included).
int64_t TellFile(std::FILE* file);
// False on failure (errno says why).
bool SeekFile(std::FILE* file, int64_t offset, int origin);

}  // namespace qhost

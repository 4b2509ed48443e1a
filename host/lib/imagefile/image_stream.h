// Images that are not regular files: a pipe, a device, standard input and
// standard output. Their bytes can be read or written only once and in
// order, so they go through a spool file in the temporary folder, which
// the readers and writers of each format use as they use any file.
#pragma once

#include <cstdio>
#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"
#include "imagefile/image_temp_file.h"

namespace qhost {

// Sets a standard stream to binary (Windows; nothing elsewhere).
void BinaryMode(std::FILE* stream);
// An empty spool file in the temporary folder; messages name displayName.
TemporaryFile SpoolFile(const std::string& displayName);
// Copies the whole stream into a new spool file. Throws ImageFileError.
TemporaryFile SpoolStream(std::FILE* stream, const std::string& displayName);
// Copies a file to the stream and flushes it. Throws ImageFileError.
void CopyFileToStream(const std::string& file, std::FILE* stream, const std::string& displayName);
// The error with the spool file's name, where the message names it,
// replaced by the name the user gave.
ImageFileError Renamed(const ImageFileError& e, const std::string& spool, const std::string& displayName);

// Reads the whole stream into a spool file and the image from there, with
// what the file carries besides its pixels when extras is given; messages
// name displayName. Throws ImageFileError.
ImageBuffer ReadImageStream(std::FILE* stream, const std::string& displayName,
                            ImageFileExtras* extras = nullptr, std::string* unreadMetadata = nullptr);

// Writes the image in the format to a spool file, then copies it to the
// stream; messages name displayName. Throws ImageFileError.
void WriteImageStream(ImageFileFormat format, std::FILE* stream, const ImageBuffer& image,
                      const std::string& displayName, const ImageWriteOptions& options = {});

}  // namespace qhost

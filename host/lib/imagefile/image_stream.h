// Images that are not regular files: a pipe, a device, standard input and
// standard output. Their bytes can be read or written only once and in
// order, so they go through a spool file in the temporary folder, which
// the readers and writers of each format use as they use any file.
#pragma once

#include <cstdio>
#include <string>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"

namespace qhost {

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

// Replacing a file's contents as a whole: the bytes go to a new file in the
// same folder, which is renamed over the target only once it has been
// completely written and flushed. Whatever fails, an existing target keeps
// its old contents and no temporary file is left behind.
#pragma once

#include <cstddef>

enum replaceFileResult {
    replaceFileDone,
    replaceFileCannotOpen,  // the target is read-only or no file, or no file can be made beside it
    replaceFileWriteFailed  // writing, flushing or renaming failed
};

// path: a byte string in the platform's file system encoding. A symbolic
// link keeps pointing at its file, whose contents are replaced; an existing
// file keeps its permissions.
replaceFileResult replaceFileContents(const char* path, const unsigned char* data, size_t size);

// Writing an image while it is still being made. A thread writes it to a
// temporary file beside the target, each part as soon as its rows are
// final, and the file takes the target's name only at Commit, once the
// whole image is final and written. Until then (and when Commit fails, or
// the object goes without a Commit) the target is left as it was and the
// temporary file is removed.
//
// The maker of the image says which rows it is about to change; every row
// above the first of them is final. When it comes back to a row already
// declared final, what was written may be out of date: the background
// write is given up and Commit writes the whole image afresh.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "image/image_buffer.h"
#include "imagefile/image_io.h"
#include "imagefile/image_temp_file.h"
#include "image/row_gate.h"

namespace qhost {

class BackgroundImageWrite {
public:
    // Checks that the image can be written to path and creates the
    // temporary file (throwing ImageFileError as WriteImageAtomically
    // does), then starts writing rows as they become final. The image must
    // outlive this object and keep its size.
    // With options, what they point to must outlive this object too.
    BackgroundImageWrite(std::string path, const ImageBuffer& image, ImageWriteOptions options = {});
    ~BackgroundImageWrite();
    BackgroundImageWrite(const BackgroundImageWrite&) = delete;
    BackgroundImageWrite& operator=(const BackgroundImageWrite&) = delete;

    // Rows from `row` on are about to change; the rows above are final.
    void ChangingFrom(int32_t row);
    // Every row is final: waits for the file to be written and renames it
    // over the target. Throws ImageFileError (or what writing threw).
    void Commit();
    // Whether the rows were written while the image was being made (false
    // once the background write was given up, or could not be started).
    bool writtenAlongside() const { return !writeAtCommit_; }

private:
    void stop();

    std::string path_;
    const ImageBuffer& image_;
    ImageFileFormat format_;
    ImageWriteOptions options_;
    TemporaryFile temporary_;
    RowGate gate_;
    std::thread thread_;
    std::exception_ptr error_;
    bool writeAtCommit_ = false;
};

}  // namespace qhost

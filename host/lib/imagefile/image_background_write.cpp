#include "imagefile/image_background_write.h"

#include <system_error>
#include <utility>

namespace qhost {

BackgroundImageWrite::BackgroundImageWrite(std::string path, const ImageBuffer& image, ImageWriteOptions options)
    : path_(std::move(path)),
      image_(image),
      format_(CheckImageWritable(path_, image)),
      options_(std::move(options)),
      temporary_(TemporaryFile::CreateBeside(path_)) {
    try {
        thread_ = std::thread([this] {
            try {
                WriteImageAs(format_, temporary_.path(), image_, path_, &gate_, options_);
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        writeAtCommit_ = true;  // no thread to be had: everything is written at Commit
    }
}

BackgroundImageWrite::~BackgroundImageWrite() { stop(); }

void BackgroundImageWrite::stop() {
    gate_.Abandon();
    if (thread_.joinable()) thread_.join();
}

void BackgroundImageWrite::ChangingFrom(int32_t row) {
    if (writeAtCommit_) return;
    if (row >= gate_.published()) {
        gate_.Publish(row);
        return;
    }
    // A row declared final is changing after all: the writer is stopped
    // before it can read the row, and its file is written over at Commit.
    stop();
    writeAtCommit_ = true;
    error_ = nullptr;
}

void BackgroundImageWrite::Commit() {
    if (!writeAtCommit_) {
        gate_.Publish(image_.height);
        thread_.join();
        if (error_) std::rethrow_exception(error_);
    } else {
        WriteImageAs(format_, temporary_.path(), image_, path_, nullptr, options_);
    }
    temporary_.CommitTo(path_);
}

}  // namespace qhost

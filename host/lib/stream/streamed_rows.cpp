/*
 * Streams an image's rows between a decoder thread, the filter and a writer thread, all sharing
 * one mutex and the condition variable changed_. The image is cut into blocks of bandRows rows.
 * The decoder fills them in order a little ahead of the filter's requests. Prepare waits until the
 * requested blocks are decoded and pins them. The writer writes blocks in order once they lie
 * above final_ and are not pinned, then frees their memory. When the rows needed would pass the
 * window, or final rows change after all, the rows move into a SpillFile holding every row, and
 * Finish can write the image anew from it. Calls go Prepare, then Row or Contiguous, ChangingFrom
 * as rows become final, and Finish last.
 */
#include "stream/streamed_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/float_range.h"
#include "imagefile/image_error.h"
#include "stream/spill_file.h"

namespace qhost {

namespace {

// What a failure to read or write the files says when the filter asks for
// rows: the run stops, and the error itself is told by Finish's caller.
std::string Describe(const std::exception_ptr& error) {
    // An exception_ptr can only be examined by rethrowing it, so the catch clauses below sort it
    // by type.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "not enough memory for the image's rows";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

StreamedRows::StreamedRows(std::unique_ptr<ImageRowReader> reader, WriterFactory makeWriter,
                           ImageMetadata* metadata, const StreamSettings& settings)
    : shape_(reader->shape()),
      reader_(std::move(reader)),
      makeWriter_(std::move(makeWriter)),
      metadata_(metadata),
      settings_(settings),
      rowBytes_(shape_.rowBytes()),
      rowSamples_(shape_.rowSamples()),
      originals_(shape_.depth == 16),
      heldRowBytes_(rowBytes_ + (originals_ ? rowSamples_ * 2 : 0)) {
    const int32_t band = std::max<int32_t>(settings_.bandRows, 1);
    settings_.bandRows = band;
    // The origin becomes an offset within one band: with 64-row bands an origin of 100 gives 36,
    // so the first block is rows 0..35 and the others start at 36, 100, 164.
    settings_.bandOrigin = std::clamp<int32_t>(settings_.bandOrigin, 0, shape_.height) % band;
    for (int32_t top = 0; top < shape_.height;) {
        Block b;
        b.top = top;
        b.bottom = top == 0 && settings_.bandOrigin > 0 ? settings_.bandOrigin : std::min(top + band, shape_.height);
        top = b.bottom;
        blocks_.push_back(std::move(b));
    }
    // For 16-bit images the held bytes include the 16-bit originals kept beside each row.
    const uint64_t bandBytes = uint64_t(band) * heldRowBytes_;
    // At least the block being filtered, one being decoded ahead and one
    // being written.
    maxHeld_ = std::max<uint64_t>(settings_.windowBytes, 3 * bandBytes);
    // Spilling here happens before any thread starts, so no lock is needed; the writer is made
    // here so that a failure to create it throws from the constructor, and the threads start last
    // because they read every member set above.
    if (settings_.spillFromStart) spillLocked();
    firstWriter_ = makeWriter_();
    decoder_ = std::thread([this] { decodeLoop(); });
    writer_ = std::thread([this] { writeLoop(); });
}

StreamedRows::~StreamedRows() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under the lock so that neither thread can miss it between testing its wait
        // predicate and sleeping.
        stop_ = true;
    }
    changed_.notify_all();
    if (decoder_.joinable()) decoder_.join();
    if (writer_.joinable()) writer_.join();
}

int32_t StreamedRows::blockOf(int32_t row) const {
    const int32_t origin = settings_.bandOrigin;
    // Blocks are of equal height except the first when the origin is nonzero: with origin 36 and
    // 64-row bands, row 50 is in block 1 + 14 / 64 = 1, rows 36..99.
    if (origin == 0) return row / settings_.bandRows;
    return row < origin ? 0 : 1 + (row - origin) / settings_.bandRows;
}

size_t StreamedRows::blockBytes(const Block& b) const { return size_t(b.bottom - b.top) * rowBytes_; }

// This, originals included, is what counts against the window; blockBytes is only the rows the
// filter sees.
size_t StreamedRows::heldBytesOf(const Block& b) const {
    return size_t(b.bottom - b.top) * heldRowBytes_;
}

bool StreamedRows::restartNeeded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return restartNeeded_;
}

bool StreamedRows::spilled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spill_ != nullptr;
}

uint64_t StreamedRows::peakHeldBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peakHeldBytes_;
}

StreamFindings StreamedRows::findings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return findings_;
}

void StreamedRows::takeMemory(Block& b) {
    const size_t bytes = blockBytes(b);
    // A reused buffer may be larger than the block (a full band for a shorter block); buffers are
    // only grown, and heldBytes_ counts the block's own rows, not the buffer's size.
    if (!freeBuffers_.empty()) {
        b.buffer = std::move(freeBuffers_.back());
        freeBuffers_.pop_back();
    }
    if (b.buffer.size() < bytes) b.buffer.resize(bytes);
    b.data = b.buffer.data();
    if (originals_) {
        const size_t samples = size_t(b.bottom - b.top) * rowSamples_;
        if (!freeOriginalBuffers_.empty()) {
            b.originalBuffer = std::move(freeOriginalBuffers_.back());
            freeOriginalBuffers_.pop_back();
        }
        if (b.originalBuffer.size() < samples) b.originalBuffer.resize(samples);
        b.originals = b.originalBuffer.data();
    }
    heldBytes_ += heldBytesOf(b);
    peakHeldBytes_ = std::max(peakHeldBytes_, heldBytes_);
}

void StreamedRows::giveBackMemory(Block& b) {
    // An empty buffer means the block's rows are in the spill file or were already given back.
    if (b.buffer.empty()) return;
    heldBytes_ -= heldBytesOf(b);
    // Memory used once is used again: fresh pages cost far more to touch
    // than pages already in use.
    freeBuffers_.push_back(std::move(b.buffer));
    b.buffer = {};
    if (originals_) {
        freeOriginalBuffers_.push_back(std::move(b.originalBuffer));
        b.originalBuffer = {};
    }
    b.data = nullptr;
    b.originals = nullptr;
}

void StreamedRows::placeInSpill(Block& b) {
    // The spill file holds every row in order, height times rowBytes bytes, followed by the 16-bit
    // originals of every row, so a block's rows start at top times rowBytes and its originals at
    // the same row of the second region.
    uint8_t* data = spill_->data() + size_t(b.top) * rowBytes_;
    uint16_t* originals =
        originals_ ? reinterpret_cast<uint16_t*>(spill_->data() + size_t(shape_.height) * rowBytes_) +
                         size_t(b.top) * rowSamples_
                   : nullptr;
    // Rows already decoded into memory are copied over before their memory is given back.
    if (!b.buffer.empty()) {
        std::memcpy(data, b.buffer.data(), blockBytes(b));
        if (originals_)
            std::memcpy(originals, b.originalBuffer.data(), size_t(b.bottom - b.top) * rowSamples_ * 2);
        giveBackMemory(b);
    }
    b.data = data;
    b.originals = originals;
}

void StreamedRows::spillLocked() {
    if (spill_) return;
    const uint64_t bytes = uint64_t(shape_.height) * heldRowBytes_;
    spill_ = std::make_unique<SpillFile>(settings_.spillFolder.empty() ? SpillFolder() : settings_.spillFolder,
                                         bytes);
    for (Block& b : blocks_) {
        // A block being decoded or written moves when that is done.
        if (b.state == Block::State::Ready) placeInSpill(b);
    }
    // Spilled blocks never take memory again, so the buffers kept for reuse are freed.
    freeBuffers_.clear();
    freeOriginalBuffers_.clear();
    changed_.notify_all();
}

// A written block with no data has been given back: its rows exist only in the output and cannot
// be read again.
bool StreamedRows::droppedAny() const {
    for (const Block& b : blocks_)
        if (b.state == Block::State::Written && b.data == nullptr) return true;
    return false;
}

std::string StreamedRows::failureLocked() const {
    if (readError_) return Describe(readError_);
    if (writeError_) return Describe(writeError_);
    if (stop_) return "the run was stopped";
    return {};
}

void StreamedRows::makeWindow() {
    // As many full bands as the window holds (and the image has), made and
    // touched at once: what the process holds is then the same whatever
    // the image's height, rather than depend on how far the writer
    // happens to fall behind on a long run.
    const int32_t band = settings_.bandRows;
    const size_t bandHeld = size_t(band) * heldRowBytes_;
    // With a 10,000,000-byte window and 768,000 bytes held per band this makes 13 buffers, or
    // fewer when the image has fewer blocks.
    const size_t wanted = std::min<size_t>(blocks_.size(), size_t(maxHeld_ / std::max<size_t>(bandHeld, 1)));
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<std::vector<uint16_t>> originalBuffers;
    try {
        for (size_t i = 0; i < wanted; ++i) {
            buffers.emplace_back(size_t(band) * rowBytes_);
            if (originals_) originalBuffers.emplace_back(size_t(band) * rowSamples_);
        }
    } catch (const std::bad_alloc&) {
        // Fewer bands made now: the others are made as they are needed.
    }
    // The buffers are made before taking the lock so the filter and writer are not held up
    // meanwhile; if the rows spilled in that time they are not kept.
    std::lock_guard<std::mutex> lock(mutex_);
    if (spill_) return;
    for (auto& b : buffers) freeBuffers_.push_back(std::move(b));
    for (auto& b : originalBuffers) freeOriginalBuffers_.push_back(std::move(b));
}

void StreamedRows::decodeLoop() {
    const int32_t count = int32_t(blocks_.size());
    if (!settings_.spillFromStart) makeWindow();
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            if (stop_ || nextDecode_ >= count) return true;
            const int32_t k = nextDecode_;
            // Also a block the filter waits for waits for room: the writer
            // makes it (Prepare has checked that the rows the filter holds
            // fit the window), and so a filter faster than the writer
            // waits for it rather than have memory grow.
            if (!allFinal_ && k > wanted_ + 1) return false;
            // Until Finish this allows any block up to one past the request; after it, the blocks
            // between the writer and the decoder must fit the window.
            if (spill_) {
                // In the spill file too, decoded rows stay in memory until
                // written: keep to the window ahead of the writer.
                return !allFinal_ || uint64_t(k - nextWrite_) * heldBytesOf(blocks_[size_t(k)]) <= maxHeld_;
            }
            // Without the spill file, a block is decoded only when its memory fits in the window
            // beside all that is held.
            return heldBytes_ + heldBytesOf(blocks_[size_t(k)]) <= maxHeld_;
        });
        if (stop_ || nextDecode_ >= count) return;
        const int32_t k = nextDecode_++;
        Block& b = blocks_[size_t(k)];
        try {
            // The block's place is set under the lock; reading then runs without it, through
            // pointers that stay valid because spillLocked leaves Decoding blocks where they are.
            if (spill_) placeInSpill(b);
            else takeMemory(b);
        } catch (...) {  // no memory for the block's rows
            readError_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        b.state = Block::State::Decoding;
        uint8_t* data = b.data;
        uint16_t* originals = b.originals;
        lock.unlock();
        uint64_t outside = 0;
        try {
            reader_->ReadRows(data, originals, b.bottom - b.top);
            if (shape_.depth == 32)
                outside = PixelsOutsideUnitRange(reinterpret_cast<const float*>(data),
                                                 size_t(shape_.width) * size_t(b.bottom - b.top), shape_.channels(),
                                                 shape_.colorChannels());
            // The reader is finished after the last block, with the metadata it collects.
            if (k == count - 1) reader_->Finish(metadata_);
        } catch (...) {
            lock.lock();
            readError_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        findings_.pixelsOutsideUnitRange += outside;
        // If the rows spilled while this block was decoding, spillLocked skipped it; it moves into
        // the file now.
        if (spill_ && !b.buffer.empty()) placeInSpill(b);
        b.state = Block::State::Ready;
        changed_.notify_all();
    }
}

void StreamedRows::writeLoop() {
    const int32_t count = int32_t(blocks_.size());
    std::unique_ptr<ImageRowWriter> writer = std::move(firstWriter_);
    try {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] {
                if (stop_ || stopWriter_ || nextWrite_ >= count) return true;
                const Block& b = blocks_[size_t(nextWrite_)];
                // Pinning matters only in memory, where writing gives the rows back while the
                // filter may still read the blocks it prepared; a block is written once all its
                // rows lie above final_ or Finish has been called.
                const bool pinned = spill_ == nullptr && nextWrite_ >= pinFirst_ && nextWrite_ <= pinLast_;
                return b.state == Block::State::Ready && (allFinal_ || b.bottom <= final_) && !pinned;
            });
            // On a stop for rewrite the writer is dropped without Finish; Finish then writes the
            // image with a new one.
            if (stop_ || stopWriter_) return;
            if (nextWrite_ >= count) {
                lock.unlock();
                writer->Finish();
                lock.lock();
                writerDone_ = true;
                changed_.notify_all();
                return;
            }
            Block& b = blocks_[size_t(nextWrite_)];
            b.state = Block::State::Writing;
            const uint8_t* data = b.data;
            const uint16_t* originals = b.originals;
            lock.unlock();
            writer->WriteRows(data, originals, b.bottom - b.top);
            lock.lock();
            b.state = Block::State::Written;
            if (spill_) {
                if (!b.buffer.empty()) placeInSpill(b);
                // The written rows stay in the file for the filter to come back to; only their
                // pages are handed back.
                spill_->Release(uint64_t(b.top) * rowBytes_, blockBytes(b));
            } else {
                giveBackMemory(b);
            }
            ++nextWrite_;
            changed_.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        writeError_ = std::current_exception();
        changed_.notify_all();
    }
}

void StreamedRows::stopWriterForRewrite(std::unique_lock<std::mutex>& lock) {
    if (rewriteAtFinish_) return;
    stopWriter_ = true;
    changed_.notify_all();
    lock.unlock();
    // The writer thread takes the mutex to leave, so the lock is released while joining; held,
    // both would wait forever.
    if (writer_.joinable()) writer_.join();
    lock.lock();
    rewriteAtFinish_ = true;
}

// Unlike failureLocked, this reports the text the last Prepare returned rather than stop_.
std::string StreamedRows::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readError_) return Describe(readError_);
    if (writeError_) return Describe(writeError_);
    return problem_;
}

std::string StreamedRows::Prepare(int32_t top, int32_t bottom, bool changing) {
    std::unique_lock<std::mutex> lock(mutex_);
    problem_ = prepare(lock, top, bottom, changing);
    return problem_;
}

std::string StreamedRows::prepare(std::unique_lock<std::mutex>& lock, int32_t top, int32_t bottom, bool changing) {
    std::string failure = failureLocked();
    if (!failure.empty()) return failure;
    // For a request of rows 200..259 with 64-row bands and origin 0, first is block 3 and last is
    // block 4.
    const int32_t first = blockOf(top);
    const int32_t last = blockOf(bottom - 1);
    try {
        for (int32_t k = first; k <= last; ++k) {
            const Block& b = blocks_[size_t(k)];
            // restartNeeded_ tells the caller the run must start over, since these rows cannot be
            // brought back.
            if (b.state == Block::State::Written && b.data == nullptr) {
                restartNeeded_ = true;
                return "the filter came back to rows already written and no longer held";
            }
        }
        if (changing && top < final_) {
            // Rows declared final change after all: what was written of
            // them is out of date, and the image is written anew at the
            // end from the spill file, which must then hold every row.
            if (!spill_) {
                if (droppedAny()) {
                    restartNeeded_ = true;
                    return "the filter came back to rows already written and no longer held";
                }
                spillLocked();
            }
            stopWriterForRewrite(lock);
        }
        if (!spill_) {
            // The rows from the first one not final down to the request's
            // last, and a block being decoded ahead, must fit the window.
            const int32_t held = std::min(first, blockOf(std::min(final_, shape_.height - 1)));
            uint64_t bytes = 0;
            for (int32_t k = held; k <= std::min<int32_t>(last + 1, int32_t(blocks_.size()) - 1); ++k)
                bytes += heldBytesOf(blocks_[size_t(k)]);
            if (bytes > maxHeld_) spillLocked();
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    // Pinning keeps the writer off the requested blocks, and raising wanted_ lets the decoder run
    // one block past them.
    pinFirst_ = first;
    pinLast_ = last;
    wanted_ = std::max(wanted_, last);
    changed_.notify_all();
    // The wait also ends on any error or a stop, which failureLocked then reports.
    changed_.wait(lock, [&] {
        if (readError_ || writeError_ || stop_) return true;
        for (int32_t k = first; k <= last; ++k)
            if (blocks_[size_t(k)].state == Block::State::Absent || blocks_[size_t(k)].state == Block::State::Decoding)
                return false;
        return true;
    });
    return failureLocked();
}

uint8_t* StreamedRows::Row(int32_t y) {
    // No bounds check: y must be within the rows the last Prepare covered.
    const Block& b = blocks_[size_t(blockOf(y))];
    return b.data + size_t(y - b.top) * rowBytes_;
}

uint8_t* StreamedRows::Contiguous(int32_t top, int32_t bottom) {
    // In the spill file all rows lie one after another, so any range is contiguous; in memory only
    // the rows of one block are, and nullptr tells the caller to go row by row.
    if (spill_ == nullptr && blockOf(top) != blockOf(bottom - 1)) return nullptr;
    return Row(top);
}

void StreamedRows::ChangingFrom(int32_t row) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // final_ only grows: rows above `row` will not change again, and the writer may write
        // blocks ending at or above it.
        final_ = std::max(final_, row);
    }
    changed_.notify_all();
}

void StreamedRows::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    allFinal_ = true;
    final_ = shape_.height;
    wanted_ = int32_t(blocks_.size()) - 1;
    pinFirst_ = 0;
    // pinLast_ below pinFirst_ pins no block.
    pinLast_ = -1;
    changed_.notify_all();
    if (!rewriteAtFinish_) {
        // Errors from either thread are rethrown here; otherwise the writer has finished the
        // image.
        changed_.wait(lock, [&] { return writerDone_ || readError_ || writeError_; });
        if (readError_) std::rethrow_exception(readError_);
        if (writeError_) std::rethrow_exception(writeError_);
        return;
    }
    // Written anew from the spill file, each block once decoded.
    lock.unlock();
    // The writer is made without the lock so the decoder can go on meanwhile.
    std::unique_ptr<ImageRowWriter> writer = makeWriter_();
    lock.lock();
    for (size_t k = 0; k < blocks_.size(); ++k) {
        Block& b = blocks_[k];
        changed_.wait(lock, [&] {
            // Each block is waited for until decoded: Ready, or Written by the writer before it
            // was stopped.
            return readError_ || b.state == Block::State::Ready || b.state == Block::State::Written;
        });
        if (readError_) std::rethrow_exception(readError_);
        lock.unlock();
        writer->WriteRows(b.data, b.originals, b.bottom - b.top);
        spill_->Release(uint64_t(b.top) * rowBytes_, blockBytes(b));
        lock.lock();
        // After Finish the decoder keeps within the window ahead of nextWrite_, so advancing it
        // here lets decoding go on.
        nextWrite_ = int32_t(k) + 1;
        changed_.notify_all();
    }
    lock.unlock();
    writer->Finish();
}

}  // namespace qhost

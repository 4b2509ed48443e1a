// The rows of a document read from one file and written to another while
// the filter runs, without the image ever being held whole.
//
// The rows are kept in blocks of a band of rows each (the filter's tile
// height, the first band aligned with the top of the rectangle it
// filters). A decoder thread decodes blocks ahead of the filter; a writer
// thread writes each block once the filter's output has moved below it
// (ChangingFrom), after which its memory is used again. Memory held is
// bounded by the window (StreamSettings::windowBytes), whatever the
// image's height.
//
// When the filter leaves that order:
// - a request that needs more rows than the window holds (the preview in
//   fit mode asks for the whole image at once) moves every row held to a
//   spill file on disk, mapped into memory, and the rows still to come are
//   decoded there; rows written since are dropped from memory and read
//   back from the file when the filter comes back to them; and if the
//   filter changes rows already written, the whole image is written again
//   from the spill file at Finish;
// - a request for rows already written and dropped before the spill cannot
//   be served: Prepare fails and restartNeeded() says that the run must be
//   made again with a store that spills from the start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/row_store.h"
#include "imagefile/image_rows.h"

namespace qhost {

class SpillFile;

struct StreamSettings {
    int32_t bandRows = 64;
    // The first row of a band that is not the first (the top of the
    // rectangle the filter walks); bands start there and every bandRows
    // rows after it.
    int32_t bandOrigin = 0;
    // Most bytes of rows held in memory at once before rows spill.
    uint64_t windowBytes = uint64_t(16) << 20;
    std::string spillFolder;
    bool spillFromStart = false;
};

// What the store found while decoding: metadata the reader completes at
// its end, and float pixels the engine will clip.
struct StreamFindings {
    uint64_t pixelsOutsideUnitRange = 0;
};

class StreamedRows final : public RowStore {
public:
    using WriterFactory = std::function<std::unique_ptr<ImageRowWriter>()>;

    // Starts decoding from the reader and writing through writers made by
    // makeWriter (made once, and again when the image is written anew
    // from the spill file). metadata, when not null, receives what the
    // reader adds at its end, before the writer is finished. Throws
    // ImageFileError when a spill file for spillFromStart cannot be made.
    StreamedRows(std::unique_ptr<ImageRowReader> reader, WriterFactory makeWriter, ImageMetadata* metadata,
                 const StreamSettings& settings);
    ~StreamedRows() override;
    StreamedRows(const StreamedRows&) = delete;
    StreamedRows& operator=(const StreamedRows&) = delete;

    std::string Prepare(int32_t top, int32_t bottom, bool changing) override;
    uint8_t* Row(int32_t y) override;
    uint8_t* Contiguous(int32_t top, int32_t bottom) override;

    // The filter is about to change rows from `row` on: the rows above are
    // final unless it comes back to them.
    void ChangingFrom(int32_t row);
    // Every row is final: decodes the rows never asked for, writes the
    // rest and finishes the writer. Throws ImageFileError (from reading or
    // writing) or what the writer threw.
    void Finish();

    const ImageShape& shape() const { return shape_; }
    bool restartNeeded() const;
    // Why rows could not be had or written (reading, writing, the spill
    // file), or an empty string.
    std::string failure() const;
    bool spilled() const;
    // The most bytes of rows held in memory at once (not counting the
    // spill file).
    uint64_t peakHeldBytes() const;
    StreamFindings findings() const;

private:
    struct Block {
        int32_t top = 0;
        int32_t bottom = 0;
        enum class State { Absent, Decoding, Ready, Writing, Written } state = State::Absent;
        uint8_t* data = nullptr;
        uint16_t* originals = nullptr;
        std::vector<uint8_t> buffer;  // when held in memory
        std::vector<uint16_t> originalBuffer;
    };

    std::string prepare(std::unique_lock<std::mutex>& lock, int32_t top, int32_t bottom, bool changing);
    int32_t blockOf(int32_t row) const;
    size_t blockBytes(const Block& b) const;   // its pixels
    size_t heldBytesOf(const Block& b) const;  // its pixels and originals
    void makeWindow();  // on the decoder's thread
    void decodeLoop();
    void writeLoop();
    void spillLocked();                     // mutex held
    void placeInSpill(Block& b);            // mutex held, block Ready
    void takeMemory(Block& b);              // mutex held
    void giveBackMemory(Block& b);          // mutex held
    void stopWriterForRewrite(std::unique_lock<std::mutex>& lock);
    bool droppedAny() const;                // mutex held
    std::string failureLocked() const;      // mutex held

    ImageShape shape_;
    std::unique_ptr<ImageRowReader> reader_;
    WriterFactory makeWriter_;
    std::unique_ptr<ImageRowWriter> firstWriter_;
    ImageMetadata* metadata_;
    StreamSettings settings_;
    size_t rowBytes_;
    size_t rowSamples_;
    bool originals_;
    size_t heldRowBytes_;  // a row's pixels and, at 16 bits, its originals

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block> blocks_;
    std::vector<std::vector<uint8_t>> freeBuffers_;
    std::vector<std::vector<uint16_t>> freeOriginalBuffers_;
    std::unique_ptr<SpillFile> spill_;
    int32_t wanted_ = -1;       // highest block the filter has asked for
    int32_t final_ = 0;         // rows above this one are final
    int32_t nextDecode_ = 0;
    int32_t nextWrite_ = 0;
    // Blocks of the last prepared request, which the writer leaves in
    // place until the next request (the filter may be reading them).
    int32_t pinFirst_ = 0;
    int32_t pinLast_ = -1;
    uint64_t maxHeld_ = 0;
    bool allFinal_ = false;
    bool stop_ = false;
    bool stopWriter_ = false;
    bool rewriteAtFinish_ = false;
    bool restartNeeded_ = false;
    bool writerDone_ = false;
    uint64_t heldBytes_ = 0;
    uint64_t peakHeldBytes_ = 0;
    StreamFindings findings_;
    std::string problem_;  // what the last failed Prepare said
    std::exception_ptr readError_;
    std::exception_ptr writeError_;
    std::thread decoder_;
    std::thread writer_;
};

}  // namespace qhost

// The streamed document against what the filter's walk would leave in an
// image held whole: whatever order the rows are asked for in, every row is
// written once, in order, with the filter's last change; memory stays
// within the window for a walk down the image, and a walk that leaves that
// order spills to disk or asks for the run to be made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imagefile/image_error.h"
#include "stream/streamed_rows.h"

namespace {

using qhost::ImageShape;
using qhost::StreamedRows;
using qhost::StreamSettings;

// A deterministic pattern of samples: the file value of sample s of row y.
uint16_t FileValue(int32_t y, size_t s) { return uint16_t((y * 977 + int64_t(s) * 31) & 0xffff); }

// Rows of the pattern at 8 or 16 bits (16-bit rows carry their file
// values as originals, and host values of half of them).
class PatternReader final : public qhost::ImageRowReader {
public:
    PatternReader(int32_t width, int32_t height, int depth, int32_t failAt = -1) : failAt_(failAt) {
        shape_.width = width;
        shape_.height = height;
        shape_.depth = depth;
        shape_.model = qhost::ColorModel::RGB;
    }
    void ReadRows(uint8_t* rows, uint16_t* originals, int32_t count) override {
        for (int32_t i = 0; i < count; ++i, ++next_) {
            if (next_ == failAt_) throw qhost::ImageFileError::Problem("pattern.tif", "cannot decode row " + std::to_string(next_));
            uint8_t* row = rows + size_t(i) * shape_.rowBytes();
            for (size_t s = 0; s < shape_.rowSamples(); ++s) {
                const uint16_t v = FileValue(next_, s);
                if (shape_.depth == 8) {
                    row[s] = uint8_t(v);
                } else {
                    reinterpret_cast<uint16_t*>(row)[s] = uint16_t(v / 2);
                    if (originals != nullptr) originals[size_t(i) * shape_.rowSamples() + s] = v;
                }
            }
        }
    }

private:
    int32_t next_ = 0;
    int32_t failAt_;
};

// What a writer was given: rows in order, originals, and whether it was
// finished. Shared with the test, as the store may make a writer twice.
struct Written {
    std::vector<uint8_t> rows;
    std::vector<uint16_t> originals;
    int writers = 0;
    int finished = 0;
};

class CollectingWriter final : public qhost::ImageRowWriter {
public:
    CollectingWriter(const ImageShape& shape, Written& out, int32_t failAt) : shape_(shape), out_(out), failAt_(failAt) {
        out_.rows.clear();
        out_.originals.clear();
        ++out_.writers;
    }
    void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) override {
        if (failAt_ >= next_ && failAt_ < next_ + count)
            throw qhost::ImageFileError::Problem("out.tif", "No space left on device");
        next_ += count;
        out_.rows.insert(out_.rows.end(), rows, rows + size_t(count) * shape_.rowBytes());
        if (originals != nullptr)
            out_.originals.insert(out_.originals.end(), originals, originals + size_t(count) * shape_.rowSamples());
    }
    void Finish() override { ++out_.finished; }

private:
    ImageShape shape_;
    Written& out_;
    int32_t failAt_;
    int32_t next_ = 0;
};

struct Rect {
    int32_t top, left, bottom, right;
};

// What a filter does with one request: ask for the rows (telling the
// store the rows it is about to change) and change each byte it covers.
bool Filter(StreamedRows& rows, const Rect& r, const ImageShape& shape) {
    rows.ChangingFrom(r.top);
    if (!rows.Prepare(r.top, r.bottom, true).empty()) return false;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = rows.Row(y);
        for (size_t b = size_t(r.left) * shape.pixelBytes(); b < size_t(r.right) * shape.pixelBytes(); ++b)
            row[b] = uint8_t(~row[b]);
    }
    return true;
}

// The tiles of a walk over a width x height image.
using Walk = std::vector<Rect>;

Walk RowsOfTiles(int32_t width, int32_t height, int32_t tileW, int32_t tileH, int32_t top = 0) {
    Walk walk;
    for (int32_t y = top; y < height; y += tileH)
        for (int32_t x = 0; x < width; x += tileW)
            walk.push_back({y, x, std::min(y + tileH, height), std::min(x + tileW, width)});
    return walk;
}

Walk Backwards(Walk walk) { return Walk(walk.rbegin(), walk.rend()); }

Walk ColumnsOfTiles(int32_t width, int32_t height, int32_t tileW, int32_t tileH) {
    Walk walk;
    for (int32_t x = 0; x < width; x += tileW)
        for (int32_t y = 0; y < height; y += tileH)
            walk.push_back({y, x, std::min(y + tileH, height), std::min(x + tileW, width)});
    return walk;
}

// The pattern's bytes as the filter leaves them: each byte inside a tile
// of the walk changed once (the walks cover each pixel at most once).
std::vector<uint8_t> Expected(const ImageShape& shape, const Walk& walk) {
    PatternReader reader(shape.width, shape.height, shape.depth);
    std::vector<uint8_t> bytes(size_t(shape.height) * shape.rowBytes());
    reader.ReadRows(bytes.data(), nullptr, shape.height);
    for (const Rect& r : walk)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (size_t b = size_t(r.left) * shape.pixelBytes(); b < size_t(r.right) * shape.pixelBytes(); ++b)
                bytes[size_t(y) * shape.rowBytes() + b] = uint8_t(~bytes[size_t(y) * shape.rowBytes() + b]);
    return bytes;
}

struct Outcome {
    Written written;
    bool restarted = false;
    bool spilled = false;
    uint64_t peakHeldBytes = 0;
};

// Walks the image as the tool does: when the store cannot serve a request
// and says the run must be made again, once more spilling from the start.
Outcome Stream(int32_t width, int32_t height, int depth, const Walk& walk, StreamSettings settings) {
    Outcome run;
    for (int attempt = 0; attempt < 2; ++attempt) {
        settings.spillFromStart = attempt > 0;
        auto reader = std::make_unique<PatternReader>(width, height, depth);
        const ImageShape shape = reader->shape();
        StreamedRows rows(std::move(reader), [&] { return std::make_unique<CollectingWriter>(shape, run.written, -1); },
                          nullptr, settings);
        bool ok = true;
        for (const Rect& r : walk)
            if (!(ok = Filter(rows, r, shape))) break;
        if (!ok) {
            EXPECT_TRUE(rows.restartNeeded()) << rows.failure();
            EXPECT_EQ(attempt, 0) << "a store that spills from the start serves any walk";
            run.restarted = true;
            continue;
        }
        rows.Finish();
        run.spilled = rows.spilled();
        run.peakHeldBytes = rows.peakHeldBytes();
        return run;
    }
    return run;
}

struct WalkCase {
    const char* name;
    int32_t width, height;
    int32_t bandRows, bandOrigin;
    uint64_t windowBytes;
    std::function<Walk(int32_t w, int32_t h)> walk;
};

TEST(StreamedRows, EveryWalkWritesWhatTheFilterLeft) {
    const uint64_t small = 3 * 64 * 50 * 6;  // three bands of 50 rows at 16 bits
    const WalkCase cases[] = {
        {"rows of tiles", 64, 333, 50, 0, small, [](int32_t w, int32_t h) { return RowsOfTiles(w, h, 20, 50); }},
        {"a selection's rows from row 37", 64, 333, 50, 37, small,
         [](int32_t w, int32_t h) { return RowsOfTiles(w, h, 64, 50, 37); }},
        {"bottom to top", 64, 333, 50, 0, small, [](int32_t w, int32_t h) { return Backwards(RowsOfTiles(w, h, 20, 50)); }},
        {"columns first", 64, 333, 50, 0, small, [](int32_t w, int32_t h) { return ColumnsOfTiles(w, h, 20, 50); }},
        {"the whole image at once, then rows of tiles", 64, 333, 50, 0, small,
         [](int32_t w, int32_t h) {
             Walk walk{{0, 0, h, w}};
             Walk tiles = RowsOfTiles(w, h, 64, 50);
             walk.insert(walk.end(), tiles.begin(), tiles.end());
             return walk;
         }},
        {"a tile larger than the image", 64, 40, 500, 0, small,
         [](int32_t w, int32_t h) { return Walk{{0, 0, h, w}}; }},
        {"an image one row high", 64, 1, 50, 0, small, [](int32_t w, int32_t h) { return RowsOfTiles(w, h, 7, 50); }},
        {"a window wide enough for the whole image", 64, 333, 50, 0, uint64_t(1) << 30,
         [](int32_t w, int32_t h) { return Backwards(RowsOfTiles(w, h, 20, 50)); }},
    };
    for (const WalkCase& c : cases) {
        for (int depth : {8, 16}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(depth) + " bits");
            StreamSettings settings;
            settings.bandRows = c.bandRows;
            settings.bandOrigin = c.bandOrigin;
            settings.windowBytes = c.windowBytes;
            const Walk walk = c.walk(c.width, c.height);
            // A walk that covers pixels twice changes them back: the
            // expected image follows the same walk.
            const Outcome run = Stream(c.width, c.height, depth, walk, settings);
            ImageShape shape;
            shape.width = c.width;
            shape.height = c.height;
            shape.depth = depth;
            EXPECT_TRUE(run.written.rows == Expected(shape, walk));
            EXPECT_EQ(run.written.finished, 1);
            if (depth == 16) {
                ASSERT_EQ(run.written.originals.size(), size_t(c.height) * shape.rowSamples());
                for (int32_t y = 0; y < c.height; y += 17)
                    EXPECT_EQ(run.written.originals[size_t(y) * shape.rowSamples() + 5], FileValue(y, 5));
            }
        }
    }
}

TEST(StreamedRows, HowEachWalkIsServed) {
    StreamSettings settings;
    settings.bandRows = 50;
    settings.windowBytes = 3 * 64 * 50 * 3;
    // Down the image: within the window, no spill file.
    Outcome down = Stream(64, 333, 8, RowsOfTiles(64, 333, 20, 50), settings);
    EXPECT_FALSE(down.spilled);
    EXPECT_FALSE(down.restarted);
    EXPECT_LE(down.peakHeldBytes, settings.windowBytes);
    // The preview's whole image at once: every row spills to disk.
    Outcome whole = Stream(64, 333, 8, Walk{{0, 0, 333, 64}}, settings);
    EXPECT_TRUE(whole.spilled);
    EXPECT_FALSE(whole.restarted);
    // Back up the image: the rows passed were written and dropped, so the
    // run is made again, spilling from the start, and written once.
    Outcome up = Stream(64, 333, 8, Backwards(RowsOfTiles(64, 333, 20, 50)), settings);
    EXPECT_TRUE(up.restarted);
    EXPECT_TRUE(up.spilled);
    EXPECT_EQ(up.written.finished, 1);
}

TEST(StreamedRows, MemoryHeldGrowsWithTheWidthNotTheHeight) {
    StreamSettings settings;
    settings.bandRows = 16;
    settings.windowBytes = 1 << 20;
    const Outcome tall = Stream(300, 2000, 16, RowsOfTiles(300, 2000, 300, 16), settings);
    const Outcome taller = Stream(300, 20000, 16, RowsOfTiles(300, 20000, 300, 16), settings);
    EXPECT_FALSE(taller.spilled);
    EXPECT_LE(tall.peakHeldBytes, settings.windowBytes);
    EXPECT_LE(taller.peakHeldBytes, settings.windowBytes);
    EXPECT_EQ(taller.written.rows.size(), size_t(20000) * 300 * 3 * 2);
}

TEST(StreamedRows, AFileThatFailsStopsTheRunWithItsReason) {
    StreamSettings settings;
    settings.bandRows = 10;
    settings.windowBytes = 1 << 20;
    struct Case {
        int32_t readFailsAt, writeFailsAt;
        const char* reason;
    } cases[] = {{45, -1, "cannot decode row 45"}, {-1, 25, "No space left on device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Written written;
        auto reader = std::make_unique<PatternReader>(16, 100, 8, c.readFailsAt);
        const ImageShape shape = reader->shape();
        StreamedRows rows(std::move(reader),
                          [&] { return std::make_unique<CollectingWriter>(shape, written, c.writeFailsAt); }, nullptr,
                          settings);
        // The walk goes on until a request fails (a read failure reaches
        // the request for its rows; a write failure, one soon after).
        bool failed = false;
        for (const Rect& r : RowsOfTiles(16, 100, 16, 10))
            if ((failed = !Filter(rows, r, shape))) break;
        if (failed) {
            EXPECT_NE(rows.failure().find(c.reason), std::string::npos) << rows.failure();
        }
        EXPECT_FALSE(rows.restartNeeded());
        try {
            rows.Finish();
            ADD_FAILURE() << "Finish succeeded";
        } catch (const qhost::ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(written.finished, 0);
    }
}

TEST(StreamedRows, AStoreLeftUnfinishedStopsItsThreads) {
    // The run interrupted in the middle of the walk, or before it begins.
    for (int tiles : {0, 3}) {
        Written written;
        StreamSettings settings;
        settings.bandRows = 10;
        auto reader = std::make_unique<PatternReader>(16, 1000, 8);
        const ImageShape shape = reader->shape();
        {
            StreamedRows rows(std::move(reader), [&] { return std::make_unique<CollectingWriter>(shape, written, -1); },
                              nullptr, settings);
            const Walk walk = RowsOfTiles(16, 1000, 16, 10);
            for (int i = 0; i < tiles; ++i) ASSERT_TRUE(Filter(rows, walk[size_t(i)], shape));
        }
        EXPECT_EQ(written.finished, 0);
    }
}

TEST(StreamedRows, NoRoomForASpillFileIsSaidWhenTheRowsAreAskedFor) {
    StreamSettings settings;
    settings.bandRows = 10;
    settings.windowBytes = 0;  // three bands
    settings.spillFolder = "no such folder/for spill files";
    Written written;
    auto reader = std::make_unique<PatternReader>(16, 100, 8);
    const ImageShape shape = reader->shape();
    StreamedRows rows(std::move(reader), [&] { return std::make_unique<CollectingWriter>(shape, written, -1); },
                      nullptr, settings);
    const std::string problem = rows.Prepare(0, 100, false);
    EXPECT_NE(problem.find("spill file"), std::string::npos) << problem;
    EXPECT_NE(problem.find("no such folder"), std::string::npos) << problem;
    EXPECT_FALSE(rows.restartNeeded());
}

}  // namespace

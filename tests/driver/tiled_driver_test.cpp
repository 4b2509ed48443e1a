// The tiled driver as the host sees it: the tiles asked for, progress,
// the planes changed and kept, abort and host errors, and the results
// compared pixel by pixel with the engine applied directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_reference.h"
#include "fake_dialog.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

using qhost::ColorModel;
using qhost::Document;
using qhost::FaultKind;

// A grade that changes every pixel: contrast, brightness and saturation
// with partial compensation.
const ParameterValues kGrade = {{1.2, 8.0, 0.6, 1.4, 0.5, 0.2126, 0.7152, 0.0722}};

// The fake dialog answers OK and, while open, writes the grade into the record, so the run filters
// with these values.
void UseGradeInDialog(const ParameterValues& values) {
    TheFakeDialog().answerOK = true;
    TheFakeDialog().whileOpen = [values] { gParams->values = values; };
}

class TiledDriver : public PluginHostTest {
protected:
    // By default every test's dialog answers OK, even without a grade.
    void SetUp() override {
        PluginHostTest::SetUp();
        TheFakeDialog().answerOK = true;
    }
    // Collects the trace lines of advanceState calls, the progress reports
    // and the first rows of the output tiles of a run.
    void Record() {
        // Keeps only the trace lines that begin with advanceState; rfind at position 0 is a prefix
        // test.
        host->trace().setSink([this](const std::string& line) {
            if (line.rfind("advanceState", 0) == 0) advances.push_back(line);
        });
        // Each pair is a (done, total) progress report, in call order.
        callbacks.progress = [this](int32_t done, int32_t total) {
            progress.push_back({done, total});
        };
        callbacks.outputTile = [this](int32_t firstRow) { outputTops.push_back(firstRow); };
    }
    // One advanceState trace line per requested tile.
    std::vector<std::string> advances;
    // The first row of each output tile, in the order the tiles were delivered.
    std::vector<int32_t> outputTops;
    std::vector<std::pair<int32_t, int32_t>> progress;
    qhost::RunCallbacks callbacks;
};

// A 50 by 200 selection fits inside one tile. A single advanceState therefore asks for exactly the
// selection with planes 0 to 2, and progress reads 1 of 1.
TEST_F(TiledDriver, OneTileCoversASelectionExactly) {
    Document doc = PatternDocument(80, 400, ColorModel::RGB, 8);
    doc.selection = qhost::RectangleSelection(doc, VRect{100, 0, 300, 50});
    Record();
    ASSERT_EQ(host->Run(doc, callbacks).result, noErr);
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_NE(advances[0].find("(top 100, left 0, bottom 300, right 50) planes 0..2"),
              std::string::npos)
        << advances[0];
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0], std::make_pair(1, 1));
    EXPECT_EQ(outputTops, std::vector<int32_t>{100});
}

// With 256-pixel tiles, 600 splits into 256, 256 and 88 on each side. That gives nine tiles in
// row-major order, with the last column and row 88 pixels wide.
TEST_F(TiledDriver, NineTilesWithShortLastRowAndColumn) {
    Document doc = PatternDocument(600, 600, ColorModel::RGB, 8);
    Record();
    ASSERT_EQ(host->Run(doc, callbacks).result, noErr);
    ASSERT_EQ(advances.size(), 9u);
    EXPECT_NE(advances[0].find("(top 0, left 0, bottom 256, right 256)"), std::string::npos);
    EXPECT_NE(advances[2].find("(top 0, left 512, bottom 256, right 600)"), std::string::npos);
    EXPECT_NE(advances[8].find("(top 512, left 512, bottom 600, right 600)"), std::string::npos);
    ASSERT_EQ(progress.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(progress[i], std::make_pair(i + 1, 9));
    EXPECT_EQ(outputTops, (std::vector<int32_t>{0, 0, 0, 256, 256, 256, 512, 512, 512}));
}

struct DepthCase {
    ColorModel model;
    int depth;
    // When nonzero, the pattern document carries an alpha plane, which must come through
    // unchanged.
    int alpha;
};

class DriverMatchesEngine : public TiledDriver, public ::testing::WithParamInterface<DepthCase> {};

// Tiles of 128 by 100 do not divide 300 by 270 evenly, so the edge tiles are partial. The result
// must still equal the engine applied once to the whole image.
TEST_P(DriverMatchesEngine, EveryPixelAsTheEngineMakesItAndAlphaUntouched) {
    const DepthCase& c = GetParam();
    Document doc = PatternDocument(300, 270, c.model, c.depth, c.alpha);
    Document expected = doc;
    ApplyEngineDirectly(expected, kGrade, host->buffers());
    UseGradeInDialog(kGrade);
    host->settings().tileWidth = 128;
    host->settings().tileHeight = 100;
    ASSERT_EQ(host->Run(doc).result, noErr);
    EXPECT_TRUE(doc.image.pixels == expected.image.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DriverMatchesEngine,
    ::testing::Values(DepthCase{ColorModel::RGB, 8, 0}, DepthCase{ColorModel::RGB, 8, 1},
                      DepthCase{ColorModel::RGB, 16, 0}, DepthCase{ColorModel::RGB, 32, 1},
                      DepthCase{ColorModel::Grey, 8, 0}, DepthCase{ColorModel::Grey, 16, 1},
                      DepthCase{ColorModel::Grey, 32, 0}, DepthCase{ColorModel::Lab, 16, 0},
                      DepthCase{ColorModel::CMYK, 8, 0}, DepthCase{ColorModel::CMYK, 16, 0}));

// In interleaved CMYK, index i modulo 4 equal to 3 is the black plane, which must stay as it was.
// More than 1000 changed values proves the other planes were graded.
TEST_F(TiledDriver, CmykKeepsItsFourthPlane) {
    Document doc = PatternDocument(64, 64, ColorModel::CMYK, 8);
    const Document before = doc;
    UseGradeInDialog(kGrade);
    ASSERT_EQ(host->Run(doc).result, noErr);
    size_t changed = 0;
    for (size_t i = 0; i < doc.image.pixels.size(); ++i) {
        if (i % 4 == 3)
            ASSERT_EQ(doc.image.pixels[i], before.image.pixels[i]) << "black plane changed at " << i;
        else
            changed += doc.image.pixels[i] != before.image.pixels[i];
    }
    EXPECT_GT(changed, 1000u);
}

// The host reads mode 14 as a 16-bit multichannel document. No tile is requested, yet four
// progress reports arrive, the tile count for 300 by 300 at 256.
TEST_F(TiledDriver, MultichannelIsLeftUnchangedButReportsProgress) {
    Document doc = PatternDocument(300, 300, ColorModel::RGB, 16);
    doc.mode = 14;  // 16-bit multichannel
    const Document before = doc;
    UseGradeInDialog(kGrade);
    Record();
    ASSERT_EQ(host->Run(doc, callbacks).result, noErr);
    EXPECT_TRUE(advances.empty());
    EXPECT_EQ(progress.size(), 4u);
    EXPECT_TRUE(doc.image.pixels == before.image.pixels);
}

// Padding bytes at row ends must not shift pixels at any depth: three paddings times three depths,
// each for RGB and Grey.
TEST_F(TiledDriver, PaddedRowsGiveTheSameImage) {
    for (int depth : {8, 16, 32}) {
        for (int32_t padding : {1, 3, 6}) {
            Document doc = PatternDocument(70, 50, ColorModel::RGB, depth);
            Document expected = doc;
            ApplyEngineDirectly(expected, kGrade, host->buffers());
            UseGradeInDialog(kGrade);
            host->settings().rowPadding = padding;
            host->settings().tileWidth = 32;
            ASSERT_EQ(host->Run(doc).result, noErr);
            EXPECT_TRUE(doc.image.pixels == expected.image.pixels)
                << "depth " << depth << " padding " << padding;
            Document grey = PatternDocument(70, 50, ColorModel::Grey, depth);
            Document greyExpected = grey;
            ApplyEngineDirectly(greyExpected, kGrade, host->buffers());
            // The grey run reuses the padding and tile width set above.
            ASSERT_EQ(host->Run(grey).result, noErr);
            EXPECT_TRUE(grey.image.pixels == greyExpected.image.pixels)
                << "grey depth " << depth << " padding " << padding;
        }
    }
}

TEST_F(TiledDriver, MaskedSelectionIsBlendedByTheHost) {
    for (int depth : {8, 16, 32}) {
        Document doc = PatternDocument(90, 60, ColorModel::RGB, depth);
        qhost::ImageBuffer mask = qhost::MakeImageBuffer(90, 60, 8, ColorModel::Grey);
        // The mask ramps across the columns, from 15 at x 5 to 237 at x 79, over rows 10 to 49.
        for (int32_t y = 10; y < 50; ++y)
            for (int32_t x = 5; x < 80; ++x) mask.pixels[size_t(y) * 90 + size_t(x)] = uint8_t(x * 3);
        doc.selection = qhost::MaskSelection(doc, mask);
        Document filtered = doc;
        ApplyEngineDirectly(filtered, kGrade, host->buffers());
        const Document expected = BlendThroughMask(doc, filtered);
        UseGradeInDialog(kGrade);
        ASSERT_EQ(host->Run(doc).result, noErr);
        EXPECT_TRUE(doc.image.pixels == expected.image.pixels) << "depth " << depth;
    }
}

// The abort callback always answers yes. With restore off, only the first 256-pixel tile keeps its
// output: the 512 by 256 image is two tiles side by side, so the left half is filtered and the
// right half is untouched.
TEST_F(TiledDriver, AbortAfterTheFirstTileChangesOnlyThatTile) {
    Document doc = PatternDocument(512, 256, ColorModel::RGB, 8);
    const Document before = doc;
    Document filtered = doc;
    ApplyEngineDirectly(filtered, kGrade, host->buffers());
    UseGradeInDialog(kGrade);
    host->settings().restoreOnFailure = false;
    callbacks.abort = [] { return true; };
    qhost::RunOutcome outcome = host->Run(doc, callbacks);
    EXPECT_EQ(outcome.result, userCanceledErr);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 512; ++x)
            for (int c = 0; c < 3; ++c) {
                size_t i = (size_t(y) * 512 + size_t(x)) * 3 + size_t(c);
                const Document& want = x < 256 ? filtered : before;
                ASSERT_EQ(doc.image.pixels[i], want.image.pixels[i]) << x << "," << y;
            }
}

TEST_F(TiledDriver, FailedRunsLeaveTheDocumentAsBefore) {
    struct Case {
        const char* what;
        FaultKind kind;
        int nth;
        int16_t expected;
    } cases[] = {
        {"host error on the third tile", FaultKind::AdvanceState, 3, -4242},
        {"no buffer for the first table", FaultKind::Allocation, 3, memFullErr},
        {"no buffer for the second table", FaultKind::Allocation, 4, memFullErr},
        {"first table cannot be locked", FaultKind::Lock, 7, memFullErr},
        {"second table cannot be locked", FaultKind::Lock, 8, memFullErr},
    };
    for (const Case& c : cases) {
        for (bool restore : {true, false}) {
            // A fresh host per case and restore setting starts the fault counters and accounting
            // from zero.
            host = std::make_unique<qhost::FilterHost>(&PluginMain);
            Document doc = PatternDocument(600, 300, ColorModel::RGB, 16);
            const Document before = doc;
            UseGradeInDialog(kGrade);
            host->settings().restoreOnFailure = restore;
            host->faults().failNth(c.kind, c.nth);
            host->faults().advanceStateError = -4242;
            EXPECT_EQ(host->Run(doc).result, c.expected) << c.what;
            // An advanceState error with restore off may leave earlier tiles written, so the image
            // is compared only in the other cases.
            if (restore || c.kind != FaultKind::AdvanceState) {
                EXPECT_TRUE(doc.image.pixels == before.image.pixels) << c.what;
            }
            // Every table buffer must be released on each failure path.
            EXPECT_EQ(host->buffers().LiveCount(), 0u) << c.what << ": tables not released";
            host->Unload();
            EXPECT_TRUE(host->accounting().clean()) << c.what;
        }
    }
}

// Start is driven by hand so that the filter rectangle and tile sizes can be changed between
// calls.
TEST_F(TiledDriver, EmptyRectangleAndZeroTileSize) {
    Document doc = PatternDocument(40, 40, ColorModel::RGB, 8);
    host->Attach(doc);
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    TheFakeDialog().answerOK = true;
    Record();
    // Top equals bottom, so the rectangle is empty. Start still succeeds without asking for a
    // tile, and the peak shows that both tables were made and then released.
    host->bigDocument().filterRect32 = VRect{10, 10, 10, 30};
    EXPECT_EQ(host->Call(filterSelectorStart), noErr);
    EXPECT_TRUE(advances.empty());
    EXPECT_EQ(host->buffers().PeakBytes(), 16388 + 16392) << "tables made and released";

    host->bigDocument().filterRect32 = VRect{0, 0, 40, 40};
    // Either tile dimension at zero is rejected, and each one is restored before the next check.
    for (int16_t* size : {&host->record().outTileWidth, &host->record().outTileHeight}) {
        const int16_t saved = *size;
        *size = 0;
        EXPECT_EQ(host->Call(filterSelectorStart), filterBadParameters);
        *size = saved;
    }
    EXPECT_TRUE(advances.empty());
    host->Detach();
}

// Without big-document data, the rectangles go through the 16-bit fields. Only the first channel
// of each pixel is compared: filtered inside the selection and unchanged outside it.
TEST_F(TiledDriver, SixteenBitRectanglesWithoutBigDocumentData) {
    Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    doc.selection = qhost::RectangleSelection(doc, VRect{20, 30, 180, 290});
    const Document before = doc;
    Document filtered = doc;
    ApplyEngineDirectly(filtered, kGrade, host->buffers());
    UseGradeInDialog(kGrade);
    host->settings().bigDocumentData = false;
    ASSERT_EQ(host->Run(doc).result, noErr);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const bool inside = y >= 20 && y < 180 && x >= 30 && x < 290;
            size_t i = (size_t(y) * 300 + size_t(x)) * 3;
            ASSERT_EQ(doc.image.pixels[i], (inside ? filtered : before).image.pixels[i]) << x << "," << y;
        }
}

}  // namespace

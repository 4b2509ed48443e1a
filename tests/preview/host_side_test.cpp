// The substitute host's side of the preview: input at a reduced rate,
// displayPixels into off-screen frames, and the property suite.
#include <gtest/gtest.h>

#include <cstring>

#include "suites/accounting.h"
#include "document/display_frame.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "suites/property_suite.h"
#include "document/tile_exchange.h"

namespace {

using qhost::ColorModel;
using qhost::Document;

struct Exchange {
    explicit Exchange(Document& doc, int32_t padding = 0) : tiles(doc, settings, accounting) {
        settings.rowPadding = padding;
        record.inputRate = 0x10000;
    }
    // Asks for rect and planes lo..hi at rate n.
    OSErr Ask(VRect rect, int16_t lo, int16_t hi, int32_t n) {
        record.inRect = Rect16{int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
        record.inLoPlane = lo;
        record.inHiPlane = hi;
        record.outHiPlane = -1;
        record.inputRate = n * 0x10000;
        return tiles.Advance(record);
    }
    template <class T>
    T At(int32_t y, int32_t x, int k) const {
        const int n = record.inHiPlane - record.inLoPlane + 1;
        T v;
        std::memcpy(&v, static_cast<const uint8_t*>(record.inData) + size_t(y) * size_t(record.inRowBytes) +
                            (size_t(x) * size_t(n) + size_t(k)) * sizeof(T),
                    sizeof(T));
        return v;
    }
    qhost::HostSettings settings;
    qhost::Accounting accounting;
    FilterRecord record{};
    qhost::TileExchange tiles;
};

template <class T>
T Sample(const Document& doc, int32_t y, int32_t x, int p) {
    T v;
    std::memcpy(&v, doc.image.row(y) + (size_t(x) * size_t(doc.planes()) + size_t(p)) * sizeof(T), sizeof(T));
    return v;
}

TEST(HostInputRate, EightBitBlocksAreRoundedMeansCutAtTheEdges) {
    Document doc = PatternDocument(10, 7, ColorModel::RGB, 8, 1);  // 4 planes
    Exchange ex(doc, 3);
    // The reduced image at 3 is 4 x 3; ask for its last two columns and
    // rows, planes 1..3, interleaved.
    ASSERT_EQ(ex.Ask(VRect{1, 2, 3, 4}, 1, 3, 3), noErr);
    EXPECT_EQ(ex.record.inRowBytes, 2 * 3 + 3);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) {
                const int32_t y0 = (1 + y) * 3, x0 = (2 + x) * 3;
                int sum = 0, count = 0;
                for (int32_t iy = y0; iy < std::min(y0 + 3, 7); ++iy)
                    for (int32_t ix = x0; ix < std::min(x0 + 3, 10); ++ix, ++count)
                        sum += Sample<uint8_t>(doc, iy, ix, 1 + k);
                EXPECT_EQ(ex.At<uint8_t>(y, x, k), (sum + count / 2) / count) << y << "," << x << "," << k;
            }
    // The bottom-right block holds one image pixel: its mean is that pixel.
    EXPECT_EQ(ex.At<uint8_t>(1, 1, 0), Sample<uint8_t>(doc, 6, 9, 1));
}

TEST(HostInputRate, HalvesRoundUpAndFloatsAreMeansOfTheBlock) {
    Document deep = PatternDocument(2, 2, ColorModel::Grey, 16);
    const uint16_t v[] = {1, 2, 2, 2};  // mean 1.75 -> 2
    std::memcpy(deep.image.pixels.data(), v, sizeof v);
    Exchange a(deep);
    ASSERT_EQ(a.Ask(VRect{0, 0, 1, 1}, 0, 0, 2), noErr);
    EXPECT_EQ(a.At<uint16_t>(0, 0, 0), 2);
    const uint16_t half[] = {1, 2, 1, 2};  // mean 1.5 -> 2
    std::memcpy(deep.image.pixels.data(), half, sizeof half);
    ASSERT_EQ(a.Ask(VRect{0, 0, 1, 1}, 0, 0, 2), noErr);
    EXPECT_EQ(a.At<uint16_t>(0, 0, 0), 2);

    Document flt = PatternDocument(3, 1, ColorModel::Grey, 32);
    const float f[] = {0.1f, 0.2f, 0.7f};
    std::memcpy(flt.image.pixels.data(), f, sizeof f);
    Exchange b(flt);
    ASSERT_EQ(b.Ask(VRect{0, 0, 1, 1}, 0, 0, 3), noErr);
    EXPECT_EQ(b.At<float>(0, 0, 0), float((double(0.1f) + double(0.2f) + double(0.7f)) / 3.0));
}

TEST(HostInputRate, RefusesRatesThatAreNotWholeAndAreasOutsideTheReducedImage) {
    Document doc = PatternDocument(10, 7, ColorModel::RGB, 8);
    Exchange ex(doc);
    EXPECT_EQ(ex.Ask(VRect{0, 0, 3, 4}, 0, 2, 3), noErr);
    EXPECT_EQ(ex.Ask(VRect{0, 0, 3, 5}, 0, 2, 3), filterBadParameters);  // 4 columns at 3
    EXPECT_EQ(ex.Ask(VRect{0, 0, 4, 4}, 0, 2, 3), filterBadParameters);
    ex.record.inputRate = 0x18000;  // 1.5
    EXPECT_EQ(ex.tiles.Advance(ex.record), filterBadParameters);
    ex.record.inputRate = 0;
    EXPECT_EQ(ex.tiles.Advance(ex.record), filterBadParameters);
}

// Output tiles: every plane of an unmasked document is handed out as the
// document's own rows, so a write lands at once; a subset of the planes is
// a copy that lands at the next advanceState. Either way the input tile is
// a copy taken before the plug-in writes.
TEST(HostOutputTiles, AllPlanesAreWrittenInPlaceAndSubsetsAtTheNextAdvance) {
    for (const bool direct : {true, false}) {
        for (const int16_t hi : {3, 1}) {
            Document doc = PatternDocument(9, 5, ColorModel::RGB, 8, 1);  // 4 planes
            const Document before = doc;
            Exchange ex(doc);
            ex.settings.directOutputTiles = direct;
            FilterRecord& r = ex.record;
            r.inRect = r.outRect = Rect16{1, 2, 4, 7};
            r.inLoPlane = r.outLoPlane = 0;
            r.inHiPlane = r.outHiPlane = hi;
            ASSERT_EQ(ex.tiles.Advance(r), noErr);
            const bool inPlace = direct && hi == 3;
            EXPECT_EQ(r.outRowBytes, inPlace ? int32_t(doc.rowBytes()) : 5 * (hi + 1)) << direct << hi;
            EXPECT_EQ(r.outData == doc.image.row(1) + 2 * 4, inPlace) << direct << hi;
            EXPECT_NE(r.inData, r.outData);

            auto* out = static_cast<uint8_t*>(r.outData);
            out[0] = uint8_t(~before.image.row(1)[8]);
            EXPECT_EQ(static_cast<const uint8_t*>(r.inData)[0], before.image.row(1)[8]);
            EXPECT_EQ(doc.image.row(1)[8] != before.image.row(1)[8], inPlace) << direct << hi;

            r.inRect = r.outRect = Rect16{0, 0, 0, 0};
            ASSERT_EQ(ex.tiles.Advance(r), noErr);
            EXPECT_EQ(doc.image.row(1)[8], uint8_t(~before.image.row(1)[8])) << direct << hi;
        }
    }
}

// With sharedInputTiles, an input request for exactly the rows and planes
// of a direct output tile is that same memory; any other request is still
// a copy.
TEST(HostOutputTiles, SharedInputIsTheOutputTileOnlyForTheSameDirectRequest) {
    struct Case {
        const char* name;
        bool shared;
        Rect16 in;
        int16_t inHi;
        int32_t rate;
        bool direct;
        bool expectShared;
    };
    const Rect16 tile{1, 2, 4, 7};
    const Case cases[] = {
        {"same request", true, tile, 3, 1, true, true},
        {"setting off", false, tile, 3, 1, true, false},
        {"other rectangle", true, Rect16{1, 2, 4, 6}, 3, 1, true, false},
        {"other planes", true, tile, 2, 1, true, false},
        {"reduced rate", true, Rect16{0, 1, 2, 3}, 3, 2, true, false},
        {"output copied", true, tile, 3, 1, false, false},
    };
    for (const Case& c : cases) {
        Document doc = PatternDocument(9, 5, ColorModel::RGB, 8, 1);  // 4 planes
        const Document before = doc;
        Exchange ex(doc);
        ex.settings.sharedInputTiles = c.shared;
        ex.settings.directOutputTiles = c.direct;
        FilterRecord& r = ex.record;
        r.inRect = c.in;
        r.outRect = tile;
        r.inLoPlane = r.outLoPlane = 0;
        r.inHiPlane = c.inHi;
        r.outHiPlane = 3;
        r.inputRate = c.rate * 0x10000;
        ASSERT_EQ(ex.tiles.Advance(r), noErr) << c.name;
        EXPECT_EQ(r.inData == r.outData, c.expectShared) << c.name;
        if (c.expectShared) {
            EXPECT_EQ(r.inData, doc.image.row(1) + 2 * 4) << c.name;
            EXPECT_EQ(r.inRowBytes, int32_t(doc.rowBytes())) << c.name;
        } else {
            // A copy keeps the original pixel when the output is written.
            static_cast<uint8_t*>(r.outData)[0] = uint8_t(~before.image.row(1)[8]);
            EXPECT_NE(static_cast<const uint8_t*>(r.inData)[0], static_cast<uint8_t*>(r.outData)[0]) << c.name;
        }
    }
}

TEST(HostDisplay, DrawsPlanarRGBAndGreyIntoFramesPerContext) {
    qhost::DisplayFrames frames;
    // A 3 x 2 RGB map whose bounds start at (10, 20), planes 6 bytes apart.
    uint8_t rgb[18];
    for (int i = 0; i < 18; ++i) rgb[i] = uint8_t(i * 10);
    PSPixelMap map{1, VRect{10, 20, 12, 23}, 3, 3, 1, 6, rgb};
    const VRect src{11, 21, 12, 23};  // bottom row, last two columns
    int a = 0, b = 0;
    ASSERT_EQ(frames.Draw(&map, &src, 4, 5, &a), noErr);
    const qhost::ImageBuffer* fa = frames.frame(&a);
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(fa->width, 7);
    EXPECT_EQ(fa->height, 5);
    const uint8_t* px = fa->row(4) + 5 * 3;
    EXPECT_EQ(px[0], rgb[4]);
    EXPECT_EQ(px[1], rgb[10]);
    EXPECT_EQ(px[2], rgb[16]);
    EXPECT_EQ(px[3], rgb[5]);
    EXPECT_EQ(fa->row(0)[0], 0);  // never drawn: black

    uint8_t grey[4] = {7, 8, 9, 10};
    PSPixelMap g{1, VRect{0, 0, 2, 2}, 1, 2, 1, 4, grey};
    const VRect all{0, 0, 2, 2};
    ASSERT_EQ(frames.Draw(&g, &all, -1, 0, &b), noErr);  // the row above the frame is cut
    const qhost::ImageBuffer* fb = frames.frame(&b);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->height, 1);
    EXPECT_EQ(fb->row(0)[3], 10);
    EXPECT_EQ(fb->row(0)[4], 10);
    EXPECT_EQ(frames.frame(&a)->width, 7);  // the other context's frame is untouched

    PSPixelMap cmyk = g;
    cmyk.imageMode = 4;
    EXPECT_NE(frames.Draw(&cmyk, &all, 0, 0, &b), noErr);
    EXPECT_NE(frames.Draw(&g, nullptr, 0, 0, &b), noErr);
    EXPECT_EQ(frames.calls().size(), 4u);
}

TEST(HostProperties, SetCallsAreRecordedAndReadBack) {
    qhost::PropertySuite suite;
    qhost::PropertySuite* previous = suite.Activate();
    const PropertyProcs* procs = suite.procs();
    EXPECT_EQ(procs->setPropertyProc(FourCC("8BIM"), FourCC("wtch"), 0, 999, nullptr), noErr);
    intptr_t value = 0;
    EXPECT_EQ(procs->getPropertyProc(FourCC("8BIM"), FourCC("wtch"), 0, &value, nullptr), noErr);
    EXPECT_EQ(value, 999);
    EXPECT_EQ(procs->getPropertyProc(FourCC("8BIM"), FourCC("xxxx"), 0, &value, nullptr),
              qhost::kPropertyUndefined);
    ASSERT_EQ(suite.setCalls().size(), 1u);
    EXPECT_EQ(suite.setCalls()[0].key, FourCC("wtch"));
    qhost::PropertySuite::Restore(previous);
}

}  // namespace

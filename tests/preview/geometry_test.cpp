// The preview's geometry: fit level and fit size, point translation, the
// zoom sequences, offset correction at the edges, a selection away from
// the origin, and values that come in out of range.
#include <gtest/gtest.h>

#include <climits>

#include "plugin/rect_access.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_zoom.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;

class PreviewGeometry : public PreviewTest {};

struct FitCase {
    int32_t width, height, allotedWidth, allotedHeight;
    int32_t fitLevel, proxyWidth, proxyHeight;
};

TEST_F(PreviewGeometry, FitLevelAndFitSize) {
    const FitCase cases[] = {
        {1000, 800, 400, 300, 3, 375, 300},  // relatively taller: height fills
        {300, 200, 400, 300, 1, 300, 200},   // smaller than the area: 1:1
        {400, 100, 400, 300, 2, 400, 100},   // exactly as wide: scaling branch, same width
        {800, 300, 400, 300, 3, 400, 150},   // exactly twice as wide: level 3, not 2
        {400, 300, 400, 300, 2, 400, 300},   // equal ratios take the width branch
        {120, 900, 400, 300, 4, 40, 300},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.allotedWidth
                                        << " x " << c.allotedHeight);
        qhost::Document doc = PatternDocument(c.width, c.height, ColorModel::RGB, 8);
        InDialog(doc, c.allotedWidth, c.allotedHeight, [&] {
            EXPECT_EQ(findFitModeWrap(), c.fitLevel);
            SetupProxy();
            EXPECT_EQ(pData.zoomLevel, 0);
            EXPECT_EQ(pData.proxyWidth, c.proxyWidth);
            EXPECT_EQ(pData.proxyHeight, c.proxyHeight);
            EXPECT_EQ(pData.planeSize, c.proxyWidth * c.proxyHeight);
            const VRect in = GetInRect();  // the whole filter rectangle, at full rate
            EXPECT_EQ(in.right - in.left, c.width);
            EXPECT_EQ(in.bottom - in.top, c.height);
            EXPECT_EQ(host->record().inputRate, 0x10000);
        });
    }
}

TEST_F(PreviewGeometry, EveryLevelOfAnImageThatFitsMapsToFitMode) {
    qhost::Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        for (int32_t level : {1, 2, 5, 0}) {
            changeZoomLevel(level, true);
            EXPECT_EQ(pData.zoomLevel, 0) << level;
        }
        EXPECT_EQ(mapZoomLevel(-4), 1);
    });
}

TEST_F(PreviewGeometry, PointTranslation) {
    qhost::Document doc = PatternDocument(1001, 801, ColorModel::Grey, 8);
    InDialog(doc, 400, 300, [&] {
        VPoint out{0, 0};
        translatePointForZoom(1, 2, VPoint{100, -51}, out);
        EXPECT_EQ(out.h, -26);
        EXPECT_EQ(out.v, 50);
        translatePointForZoom(0, 2, VPoint{7, 9}, out);  // fit mode: unchanged
        EXPECT_EQ(out.v, 7);
        EXPECT_EQ(out.h, 9);
        // The focal point is kept at level 1 and read at any level.
        pData.zoomLevel = 2;
        setFocalPoint(VPoint{50, -26});
        EXPECT_EQ(getFocalPoint(1).v, 100);
        EXPECT_EQ(getFocalPoint(1).h, -52);
        EXPECT_EQ(getFocalPoint().h, -26);
    });
}

TEST_F(PreviewGeometry, ZoomInFromFitModeThenOut) {
    qhost::Document doc = PatternDocument(1000, 800, ColorModel::RGB, 8);
    const VRect area = AreaOf(400, 300);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        EXPECT_TRUE(changeRelativeZoomLevel(area, -1));
        EXPECT_EQ(pData.zoomLevel, 2);
        EXPECT_EQ(host->record().inputRate, 2 * 0x10000);
        EXPECT_EQ(pData.proxyWidth, 400);
        EXPECT_EQ(pData.proxyHeight, 300);
        EXPECT_TRUE(changeRelativeZoomLevel(area, -1));
        EXPECT_EQ(pData.zoomLevel, 1);
        EXPECT_FALSE(changeRelativeZoomLevel(area, -1));
        EXPECT_EQ(pData.zoomLevel, 1);
        // Out again: level 2 still fills the area (500 x 400), level 3
        // (333 x 266) does not, so the next step is fit mode, and from fit
        // mode a zoom-out changes nothing.
        EXPECT_TRUE(changeRelativeZoomLevel(area, 1));
        EXPECT_EQ(pData.zoomLevel, 2);
        EXPECT_TRUE(changeRelativeZoomLevel(area, 1));
        EXPECT_EQ(pData.zoomLevel, 0);
        EXPECT_FALSE(changeRelativeZoomLevel(area, 1));
        EXPECT_FALSE(changeRelativeZoomLevel(area, 0));
    });
}

TEST_F(PreviewGeometry, ZoomOutFromLevelOneGoesToFitModeWhenLevelTwoIsSmaller) {
    qhost::Document doc = PatternDocument(700, 500, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        EXPECT_TRUE(changeRelativeZoomLevel(AreaOf(400, 300), -1));
        EXPECT_EQ(pData.zoomLevel, 1);  // L = 2
        EXPECT_TRUE(changeRelativeZoomLevel(AreaOf(400, 300), 1));
        EXPECT_EQ(pData.zoomLevel, 0);
    });
}

TEST_F(PreviewGeometry, ZoomInOnASmallImageLandsOnLevelOneCentred) {
    qhost::Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        EXPECT_TRUE(changeRelativeZoomLevel(AreaOf(400, 300), -3));
        EXPECT_EQ(pData.zoomLevel, 1);
        EXPECT_EQ(pData.proxyWidth, 300);
        EXPECT_EQ(pData.proxyHeight, 200);
        const VRect in = GetInRect();
        EXPECT_EQ(in.left, 0);
        EXPECT_EQ(in.top, 0);
    });
}

TEST_F(PreviewGeometry, OffsetsArePulledBackToTheEdges) {
    qhost::Document doc = PatternDocument(1000, 800, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        pData.zoomLevel = 1;
        struct Case {
            int32_t offsetH, offsetV, wantH, wantV, left, top;
        } cases[] = {
            {0, 0, 0, 0, 300, 250},
            {5000, 5000, 300, 250, 600, 500},        // beyond the end: touches the right and bottom
            {-5000, -5000, -300, -250, 0, 0},        // beyond the start: touches the left and top
            {299, -249, 299, -249, 599, 1},          // just inside: kept
            {INT32_MAX, INT32_MIN, 300, -250, 600, 0},  // no overflow
        };
        for (const Case& c : cases) {
            pData.offsetH = c.offsetH;
            pData.offsetV = c.offsetV;
            SetupProxy();
            EXPECT_EQ(pData.offsetH, c.wantH) << c.offsetH;
            EXPECT_EQ(pData.offsetV, c.wantV) << c.offsetV;
            const VRect in = GetInRect();
            EXPECT_EQ(in.left, c.left);
            EXPECT_EQ(in.top, c.top);
            EXPECT_EQ(in.right - in.left, 400);
            EXPECT_EQ(in.bottom - in.top, 300);
        }
    });
}

TEST_F(PreviewGeometry, ASelectionIsPreviewedAtItsOwnPlace) {
    qhost::Document doc = PatternDocument(1200, 900, ColorModel::RGB, 8);
    doc.selection = qhost::RectangleSelection(doc, VRect{101, 203, 701, 1003});  // 800 x 600
    InDialog(doc, 400, 300, [&] {
        pData.zoomLevel = 1;
        SetupProxy();
        const VRect in = GetInRect();
        EXPECT_EQ(in.left, 203 + 200);
        EXPECT_EQ(in.top, 101 + 150);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
        // At level 2 the selection is (50, 101, 350, 501): exactly the area.
        changeZoomLevel(2, false);
        const VRect in2 = GetInRect();
        EXPECT_EQ(in2.left, 101);
        EXPECT_EQ(in2.top, 50);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
    });
}

TEST_F(PreviewGeometry, TheFocalPointSurvivesZoomingOutAndIn) {
    qhost::Document doc = PatternDocument(2000, 1600, ColorModel::Grey, 8);
    InDialog(doc, 200, 150, [&] {
        pData.zoomLevel = 1;
        pData.offsetH = 600;
        pData.offsetV = -400;
        setFocalPoint(VPoint{-400, 600});
        SetupProxy();
        changeZoomLevel(4, false);
        EXPECT_EQ(pData.offsetH, 150);
        EXPECT_EQ(pData.offsetV, -100);
        changeZoomLevel(0, false);  // fit mode leaves the offsets alone
        changeZoomLevel(1, false);
        EXPECT_EQ(pData.offsetH, 150);  // from fit mode: not re-derived
        changeZoomLevel(2, false);
        EXPECT_EQ(pData.offsetH, 300);
        EXPECT_EQ(pData.offsetV, -200);
    });
}

// Levels, offsets and focal points as a recorded action or the registry
// may bring them: whatever they are, the preview ends with buffers of its
// own size, an input area inside the scaled rectangle and the pixels of
// that area.
TEST_F(PreviewGeometry, RememberedValuesOutOfRangeGiveAWorkingPreview) {
    qhost::Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    struct Case {
        int32_t level, offsetH, offsetV, focalH, focalV, wantLevel;
    } cases[] = {
        {-1, 0, 0, 0, 0, 1},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 1},
        {INT32_MAX, 0, 0, 0, 0, 0},
        {32768, 5, 5, 0, 0, 0},
        {901, 0, 0, 0, 0, 0},  // the scaled image would have no pixels
        {5, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        InDialog(doc, 250, 200, [&] {
            pData.zoomLevel = c.level;
            pData.offsetH = c.offsetH;
            pData.offsetV = c.offsetV;
            pData.focalPoint = VPoint{c.focalV, c.focalH};
            SetupProxy();
            EXPECT_EQ(pData.zoomLevel, c.wantLevel);
            ASSERT_NE(pData.origBuffer, nullptr);
            ASSERT_NE(pData.modBuffer, nullptr);
            EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
            // Zoom steps and absolute changes from here stay in range too.
            EXPECT_TRUE(changeRelativeZoomLevel(AreaOf(250, 200), -1) || pData.zoomLevel == 1);
            EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
            changeZoomLevel(c.level, true);
            EXPECT_GE(pData.zoomLevel, 0);
            EXPECT_LT(pData.zoomLevel, findFitModeWrap());
            EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
        });
    }
}

TEST_F(PreviewGeometry, AnEmptyAreaOrFilterRectangleGivesAnEmptyPreview) {
    qhost::Document doc = PatternDocument(500, 400, ColorModel::RGB, 8);
    struct Case {
        int32_t allotedWidth, allotedHeight;
        VRect filter;
    } cases[] = {
        {0, 300, VRect{0, 0, 400, 500}},
        {400, 0, VRect{0, 0, 400, 500}},
        {-5, -5, VRect{0, 0, 400, 500}},
        {400, 300, VRect{100, 100, 100, 300}},  // no rows
        {400, 300, VRect{100, 100, 300, 100}},  // no columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allotedWidth << " x " << c.allotedHeight);
        InDialog(doc, c.allotedWidth, c.allotedHeight, [&] {
            host->bigDocument().filterRect32 = c.filter;
            for (int32_t level : {0, 1, 3}) {
                pData.zoomLevel = level;
                SetupProxy();
                EXPECT_EQ(pData.planeSize, 0);
                EXPECT_EQ(pData.origBuffer, nullptr);
                EXPECT_EQ(pData.modBuffer, nullptr);
            }
            EXPECT_GE(findFitModeWrap(), 1);
            changeRelativeZoomLevel(AreaOf(c.allotedWidth, c.allotedHeight), -1);
            changeRelativeZoomLevel(AreaOf(c.allotedWidth, c.allotedHeight), 2);
            changeZoomLevel(2, true);
            EXPECT_EQ(pData.planeSize, 0);
            EXPECT_EQ(host->record().inputRate % 0x10000, 0);
        });
    }
}

TEST_F(PreviewGeometry, RememberedWindowSizesAreRaisedAndLimited) {
    EXPECT_EQ(proxyWindowExtent(0, 948, 1920), 948);
    EXPECT_EQ(proxyWindowExtent(INT32_MIN, 948, 1920), 948);
    EXPECT_EQ(proxyWindowExtent(INT32_MAX, 948, 1920), 1920);
    EXPECT_EQ(proxyWindowExtent(1200, 948, 1920), 1200);
    EXPECT_EQ(proxyWindowExtent(1200, 948, 800), 800);  // a screen below the minimum wins
    EXPECT_EQ(proxyWindowExtent(-3, 948, 0), 948);     // no screen size known
}

TEST_F(PreviewGeometry, ZoomSettingsRoundTrip) {
    pData = proxyData{};
    setZoomSettings(zoomSettings{3, -7, 9, VPoint{11, -13}});
    const zoomSettings z = getZoomSettings();
    EXPECT_EQ(z.zoomLevel, 3);
    EXPECT_EQ(z.offsetH, -7);
    EXPECT_EQ(z.offsetV, 9);
    EXPECT_EQ(z.focalPoint.v, 11);
    EXPECT_EQ(z.focalPoint.h, -13);
    pData = proxyData{};
}

}  // namespace

// The preview inside the dialog on each build: the window's size at
// opening and while resizing, pressing and dragging, the wheel, "Show
// Original", Windows painting, and events after the dialog has ended.
#include <gtest/gtest.h>

#include "dialog/control_table.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_lifecycle.h"
#include "dialog_fixture.h"
#include "engine/color_luts.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_display.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_interaction.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;

// Offsets a point by v rows and h columns.
VPoint Add(VPoint a, int32_t v, int32_t h) { return VPoint{a.v + v, a.h + h}; }

// The centre of control 900 in the coordinates a build's pointer events
// carry (macOS global, Windows client).
VPoint PreviewCentre(FakeDialogWindow& w) {
    const VRect a = w.previewArea();
    // Integer midpoint of control 900. On macOS the screen origin is added, because its pointer
    // events carry global coordinates.
    const VPoint local{(a.top + a.bottom) / 2, (a.left + a.right) / 2};
    return w.build() == platformMac ? Add(local, w.screenOrigin().v, w.screenOrigin().h) : local;
}

// The same point in screen coordinates (the Windows wheel).
VPoint OnScreen(FakeDialogWindow& w, VPoint local) { return Add(local, w.screenOrigin().v, w.screenOrigin().h); }

class WindowSize : public DialogSession {
protected:
    // A 240x180 image, small enough that the window's size, not the image, decides the layout.
    qhost::Document doc = PatternDocument(240, 180, ColorModel::RGB, 8);
};

TEST_F(WindowSize, MacOpensAtLeast948By500ConstrainedToTheScreenAndCentred) {
    struct Case {
        ProxySize remembered, screen, opened;
    };
    // Remembered sizes below the minimum are raised to 948x500; sizes above the screen are cut to
    // it. The last case mixes both: width -5 becomes 948, and height 3000 is cut to the 800-high
    // screen.
    const Case cases[] = {
        {{0, 0}, kScreen, {948, 500}},
        {{947, 499}, kScreen, {948, 500}},
        {{1000, 700}, kScreen, {1000, 700}},
        {{1500, 1200}, kScreen, {1280, 1024}},
        {{-5, 3000}, {1000, 800}, {948, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remembered.width) + "x" + std::to_string(c.remembered.height));
        InDialog(doc, platformMac, [&] {
            // The remembered size must be in pData before Open, which reads it.
            pData.windowWidth = c.remembered.width;
            pData.windowHeight = c.remembered.height;
            auto w = MakeWindow(platformMac, c.screen);
            Open(*w);
            EXPECT_EQ(w->windowSize().width, c.opened.width);
            EXPECT_EQ(w->windowSize().height, c.opened.height);
            // The size the window actually opened at is written back as the one to remember.
            EXPECT_EQ(pData.windowWidth, c.opened.width);
            EXPECT_EQ(pData.windowHeight, c.opened.height);
            // Centred on the case's screen: 948x500 on 1280x1024 sits at h 166, v 262.
            EXPECT_EQ(w->position.h, (c.screen.width - c.opened.width) / 2);
            EXPECT_EQ(w->position.v, (c.screen.height - c.opened.height) / 2);
            // Control 900 keeps the nib's margins to the content's edges.
            const VRect a = w->previewArea();
            // The nib leaves 20 to the right (600 - 580) and 20 below (400 - 380). Control 900's
            // right is therefore width - 20 and its bottom height - 20, for example 928 and 480 at
            // 948x500.
            EXPECT_EQ(a.right, kMacNibPreview.left + c.opened.width - (kMacNibContent.width - 280));
            EXPECT_EQ(a.bottom, kMacNibPreview.top + c.opened.height - (kMacNibContent.height - 340));
            // The area the preview is laid out in is exactly control 900's size.
            EXPECT_EQ(pData.allotedWidth, a.right - a.left);
            EXPECT_EQ(pData.allotedHeight, a.bottom - a.top);
            // The sizing drew nothing; the first drawing came after showing.
            EXPECT_EQ(w->count("begin drawing"), 1u);
            EXPECT_TRUE(allowProxyUpdate);
            w->click(kCancelButton);
            Close(*w);
        });
    }
}

// Calls the bounds hook directly. It must keep the top-left at (100, 50), raise width and height
// to at least 948 and 500 independently, and report whether it changed anything.
TEST_F(WindowSize, MacProposalsBelow948By500AreRaisedToIt) {
    struct Case {
        ProxySize proposed;
        bool corrected;
        ProxySize result;
    };
    const Case cases[] = {{{948, 500}, false, {948, 500}}, {{948, 499}, true, {948, 500}},
                          {{947, 500}, true, {948, 500}},  {{300, 200}, true, {948, 500}},
                          {{1200, 499}, true, {1200, 500}}, {{1200, 900}, false, {1200, 900}}};
    for (const Case& c : cases) {
        VRect bounds = {100, 50, 100 + c.proposed.height, 50 + c.proposed.width};
        EXPECT_EQ(macProxyBoundsChanging(bounds), c.corrected);
        EXPECT_EQ(bounds.top, 100);
        EXPECT_EQ(bounds.left, 50);
        EXPECT_EQ(bounds.right - bounds.left, c.result.width);
        EXPECT_EQ(bounds.bottom - bounds.top, c.result.height);
    }
}

TEST_F(WindowSize, WindowsOpensAtTheLargerOfTemplateAndRememberedSizeLimitedToTheScreenAndCentred) {
    struct Case {
        ProxySize remembered, screen, opened;
    };
    // The larger of the 679x483 template and the remembered size, limited by the screen: 800x300
    // opens at 800x483, and the template itself is cut to a 640x480 screen.
    const Case cases[] = {
        {{0, 0}, kScreen, kWinTemplateWindow},
        {{800, 300}, kScreen, {800, 483}},
        {{900, 700}, kScreen, {900, 700}},
        {{2000, 1500}, kScreen, {1280, 1024}},
        {{0, 0}, {640, 480}, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remembered.width) + "x" + std::to_string(c.remembered.height));
        InDialog(doc, platformWindows, [&] {
            // Windows remembers the outer frame size, unlike macOS, which remembers its content
            // size.
            pData.frameWidth = c.remembered.width;
            pData.frameHeight = c.remembered.height;
            auto w = MakeWindow(platformWindows, c.screen);
            Open(*w);
            EXPECT_EQ(w->windowSize().width, c.opened.width);
            EXPECT_EQ(w->windowSize().height, c.opened.height);
            EXPECT_EQ(w->position.h, (c.screen.width - c.opened.width) / 2);
            EXPECT_EQ(w->position.v, (c.screen.height - c.opened.height) / 2);
            EXPECT_EQ(pData.frameWidth, c.opened.width);
            EXPECT_EQ(pData.frameHeight, c.opened.height);
            // The template's size becomes the sizing minimum, whatever size the window opened at.
            EXPECT_EQ(pData.minFrameWidth, kWinTemplateWindow.width);
            EXPECT_EQ(pData.minFrameHeight, kWinTemplateWindow.height);
            // Item 900 keeps the template's margins to the window's edges.
            EXPECT_EQ(w->previewArea().right, c.opened.width - (kWinTemplateWindow.width - kWinTemplatePreview.right));
            EXPECT_EQ(w->previewArea().bottom,
                      c.opened.height - (kWinTemplateWindow.height - kWinTemplatePreview.bottom));
            // OK gets the focus exactly once while opening.
            EXPECT_EQ(w->count("focus OK"), 1u);
            EXPECT_TRUE(allowProxyUpdate);
            w->click(kCancelButton);
            Close(*w);
        });
    }
}

TEST_F(WindowSize, WindowsSizingBelowTheMinimumMovesTheDraggedSideOut) {
    // Set directly because the sizing hook is called here without any dialog open.
    pData.minFrameWidth = 679;
    pData.minFrameHeight = 483;
    struct Case {
        int32_t edge;
        VRect expected;
    };
    // Proposed: 400 x 300 at (100, 200), too small both ways.
    const Case cases[] = {
        {sizingLeft, {100, -79, 583, 600}},   {sizingRight, {100, 200, 583, 879}},
        {sizingTop, {-83, 200, 400, 879}},    {sizingBottom, {100, 200, 583, 879}},
        {sizingTopLeft, {-83, -79, 400, 600}}, {sizingTopRight, {-83, 200, 400, 879}},
        {sizingBottomLeft, {100, -79, 583, 600}}, {sizingBottomRight, {100, 200, 583, 879}},
    };
    for (const Case& c : cases) {
        VRect proposed = {100, 200, 400, 600};
        EXPECT_TRUE(winProxySizing(c.edge, proposed));
        EXPECT_EQ(RectText(proposed), RectText(c.expected)) << "edge " << c.edge;
    }
    VRect large = {0, 0, 600, 900};
    // A proposal already at least the minimum is left as it is, and the hook reports false.
    EXPECT_FALSE(winProxySizing(sizingLeft, large));
    EXPECT_EQ(RectText(large), "0,0,600,900");
}

// Enlarging the window until the whole image fits: macOS re-maps the level
// (fit mode), Windows keeps it and shows the image whole and centred.
class Resizing : public DialogSession, public testing::WithParamInterface<PlatformBuild> {};

TEST_P(Resizing, GrowingUntilTheImageFitsMapsTheLevelOnMacAndKeepsItOnWindows) {
    const PlatformBuild build = GetParam();
    // A 900x700 image that zoom level 1 cannot show whole in the opening window.
    qhost::Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, build, [&] {
        // Level 1 is set before Open so the preview starts there rather than in fit mode.
        pData.zoomLevel = 1;
        auto w = MakeWindow(build);
        Open(*w);
        ASSERT_EQ(pData.zoomLevel, 1);
        ASSERT_LT(pData.proxyWidth, 900);
        w->clearCalls();
        const ProxySize got = w->resize(ProxySize{1280, 1000});
        const VRect a = w->previewArea();
        EXPECT_EQ(pData.allotedWidth, a.right - a.left);
        EXPECT_EQ(pData.allotedHeight, a.bottom - a.top);
        EXPECT_GT(pData.allotedWidth, 900);
        // macOS switches to fit mode (level 0) once the image fits; Windows stays at level 1.
        EXPECT_EQ(pData.zoomLevel, build == platformMac ? 0 : 1);
        EXPECT_EQ(pData.proxyWidth, 900);  // the whole image, one pixel per pixel
        EXPECT_EQ(pData.proxyHeight, 700);
        // Both copies are rebuilt for the new proxy size, the adjusted one from the record's
        // values.
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), gParams->values));
        if (build == platformMac) {
            EXPECT_EQ(pData.windowWidth, got.width);
            EXPECT_EQ(pData.windowHeight, got.height);
            EXPECT_EQ(w->count("end drawing"), 1u);
        } else {
            EXPECT_EQ(pData.frameWidth, got.width);
            const ProxySize client = w->clientSize();
            // Windows invalidates the preview itself without erasing. It erases the strip below
            // the preview down to the client bottom and the strip to its right out to the client's
            // right edge.
            EXPECT_EQ(w->count("invalidate " + RectText(a)), 1u);
            EXPECT_EQ(w->count("invalidate " + RectText(VRect{a.bottom, a.left, client.height, client.width}) +
                               " erase"),
                      1u);
            EXPECT_EQ(w->count("invalidate " + RectText(VRect{a.top, a.right, a.bottom, client.width}) + " erase"),
                      1u);
        }
        // A window smaller than its margins (the platform's own sizing, past
        // the minimum) keeps control 900 one pixel wide and high.
        if (build == platformMac)
            w->setContentSize(ProxySize{100, 50});
        else
            w->moveWindow(0, 0, ProxySize{50, 40});
        // However small the margins leave it, control 900 keeps a width and height of 1, and the
        // allotted width follows.
        EXPECT_EQ(w->previewArea().right - w->previewArea().left, 1);
        EXPECT_EQ(w->previewArea().bottom - w->previewArea().top, 1);
        EXPECT_EQ(pData.allotedWidth, 1);
        w->click(kCancelButton);
        Close(*w);
    });
}

INSTANTIATE_TEST_SUITE_P(Builds, Resizing, testing::Values(platformMac, platformWindows),
                         [](const testing::TestParamInfo<PlatformBuild>& i) {
                             return i.param == platformMac ? "Mac" : "Windows";
                         });

class Pointer : public DialogSession {
protected:
    // A 2400x1800 image, large enough that several zoom levels differ from fit mode.
    qhost::Document doc = PatternDocument(2400, 1800, ColorModel::RGB, 8);
};

TEST_F(Pointer, MacWheelZoomsInByItsNotchesBoundedAtOneAndOnlyOverThePreview) {
    InDialog(doc, platformMac, [&] {
        auto w = MakeWindow(platformMac);
        Open(*w);
        ASSERT_EQ(pData.zoomLevel, 0);
        // The expected levels read as fit level 0 standing for 5: +3 notches go to 5 - 3 = 2.
        // Another +3 stops at 1, and -1 goes back out to 2.
        ASSERT_EQ(findFitModeWrap(), 5);
        const VPoint inside = PreviewCentre(*w);
        EXPECT_TRUE(w->wheel(inside, 3));
        EXPECT_EQ(pData.zoomLevel, 2);
        EXPECT_TRUE(w->wheel(inside, 3));
        EXPECT_EQ(pData.zoomLevel, 1);
        EXPECT_TRUE(w->wheel(inside, -1));
        EXPECT_EQ(pData.zoomLevel, 2);
        w->clearCalls();
        // A zero delta still counts as handled but draws nothing.
        EXPECT_TRUE(w->wheel(inside, 0));
        EXPECT_EQ(w->count("begin drawing"), 0u);
        const VRect a = w->previewArea();
        // One row above control 900 is outside, so the wheel is refused and the level is kept.
        EXPECT_FALSE(w->wheel(Add(w->screenOrigin(), a.top - 1, a.left), 3));
        EXPECT_EQ(pData.zoomLevel, 2);
        // The zoom commands: one level in, one out.
        processDialogCommandMac(*w, kCommandZoomIn);
        EXPECT_EQ(pData.zoomLevel, 1);
        processDialogCommandMac(*w, kCommandZoomIn);
        EXPECT_EQ(pData.zoomLevel, 1);
        processDialogCommandMac(*w, kCommandZoomOut);
        EXPECT_EQ(pData.zoomLevel, 2);
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), gParams->values));
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_F(Pointer, WindowsWheelSteps120UnitsTruncatedAndNeverAccumulated) {
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        Open(*w);
        // Windows wraps fit mode to 8. Each whole 120 units is one level, and remainders are
        // dropped, not carried. 60+60 and 119 do nothing; 240 goes 8 to 6; 359 is two levels (4 to
        // 2). Zooming out past 6 wraps to fit mode 0, and out from 0 changes nothing.
        ASSERT_EQ(findFitModeWrap(), 8);
        const VPoint inside = OnScreen(*w, PreviewCentre(*w));
        struct Step {
            int32_t delta;
            bool changed;
            int32_t level;
        };
        const Step steps[] = {{60, false, 0},  {60, false, 0},  {119, false, 0}, {240, true, 6}, {-119, false, 6},
                              {240, true, 4},  {240, true, 2},  {-240, true, 4}, {359, true, 2},  {-240, true, 4},
                              {-240, true, 6}, {-240, true, 0},  {-240, false, 0}};
        for (const Step& s : steps) {
            w->clearCalls();
            EXPECT_EQ(w->wheel(inside, s.delta), s.changed) << s.delta;
            EXPECT_EQ(pData.zoomLevel, s.level) << s.delta;
            // Each level change invalidates exactly once, and a refused step not at all.
            EXPECT_EQ(w->count("invalidate"), s.changed ? 1u : 0u) << s.delta;
        }
        // Item 900's rectangle on the screen: its right edge is outside.
        const VRect a = w->previewArea();
        // On Windows the right edge is outside the preview while the top-left corner is inside;
        // macOS, below, includes all four edges.
        EXPECT_FALSE(w->wheel(OnScreen(*w, VPoint{a.top + 5, a.right}), 240));
        EXPECT_TRUE(w->wheel(OnScreen(*w, VPoint{a.top, a.left}), 240));
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_F(Pointer, MacPointInAllotedProxyAreaIncludesAllFourEdges) {
    InDialog(doc, platformMac, [&] {
        auto w = MakeWindow(platformMac);
        Open(*w);
        const VRect a = w->previewArea();
        const VPoint o = w->screenOrigin();
        struct Case {
            int32_t v, h;
            bool inside;
        };
        const Case cases[] = {{a.top, a.left, true},         {a.bottom, a.right, true},
                              {a.top, a.right, true},        {a.bottom, a.left, true},
                              {a.top - 1, a.left, false},    {a.top, a.left - 1, false},
                              {a.bottom + 1, a.right, false}, {a.bottom, a.right + 1, false}};
        // Points are built in global coordinates, as the macOS test takes them.
        for (const Case& c : cases)
            EXPECT_EQ(pointInAllotedProxyArea(VPoint{o.v + c.v, o.h + c.h}, *w), c.inside) << c.v << "," << c.h;
        w->click(kCancelButton);
        Close(*w);
    });
}

class Dragging : public Pointer, public testing::WithParamInterface<PlatformBuild> {};

TEST_P(Dragging, APressInsideThenMovesPanWithThePointerAndAPressOutsideNever) {
    const PlatformBuild build = GetParam();
    InDialog(doc, build, [&] {
        // Level 1 makes the image larger than the preview, so there is something to pan.
        pData.zoomLevel = 1;
        auto w = MakeWindow(build);
        Open(*w);
        const VPoint centre = PreviewCentre(*w);
        // Pressed outside, dragged in: no pan.
        const VRect a = w->previewArea();
        // One area width to the left of the centre lies outside control 900.
        const VPoint outside = Add(centre, 0, -(a.right - a.left));
        EXPECT_FALSE(w->press(outside));
        const bool consumed = w->drag(centre);
        EXPECT_EQ(consumed, build == platformWindows);  // a Windows move has nothing to pass on
        EXPECT_EQ(pData.offsetH, 0);
        EXPECT_EQ(pData.offsetV, 0);
        // Pressed inside: the image follows the pointer.
        EXPECT_TRUE(w->press(centre));
        // Only Windows moves the focus to item 900 on a press inside.
        EXPECT_EQ(w->count("focus 900"), build == platformWindows ? 1u : 0u);
        w->clearCalls();
        // Moving the pointer 5 up and 30 right shifts the offsets the other way: offsetH -30,
        // offsetV 5. The focal point follows horizontally.
        EXPECT_TRUE(w->drag(Add(centre, -5, 30)));
        EXPECT_EQ(pData.offsetH, -30);
        EXPECT_EQ(pData.offsetV, 5);
        EXPECT_EQ(pData.focalPoint.h, -30);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), gParams->values));
        if (build == platformMac) {
            EXPECT_EQ(w->count("end drawing"), 1u);
        } else {
            EXPECT_EQ(w->count("invalidate " + RectText(w->previewArea())), 1u);
            // Windows asks to hear when the pointer leaves, so a drag can end there.
            EXPECT_EQ(w->count("track leave"), 1u);
        }
        if (build == platformWindows) {
            // Release pans a last time, then moves do nothing.
            w->release(Add(centre, -5, 20));
            EXPECT_EQ(pData.offsetH, -20);
            w->drag(Add(centre, 0, 0));
            EXPECT_EQ(pData.offsetH, -20);
            // Leaving the window mid-drag ends it without a pan; nor does
            // the release that follows pan.
            EXPECT_TRUE(w->press(centre));
            w->drag(Add(centre, 0, 10));
            // The new drag adds its 10 columns to the earlier -20, giving -30.
            EXPECT_EQ(pData.offsetH, -30);
            // Ends the drag as a leave event would.
            winProxyDragEnds();
            w->drag(Add(centre, 0, 40));
            w->release(Add(centre, 0, 50));
            EXPECT_EQ(pData.offsetH, -30);
        } else {
            // macOS has no release: the drag goes on until a press outside.
            w->drag(Add(centre, -5, 20));
            EXPECT_EQ(pData.offsetH, -20);
            // A press outside ends the drag, and later drags no longer pan.
            EXPECT_FALSE(w->press(outside));
            EXPECT_FALSE(w->drag(centre));
            EXPECT_EQ(pData.offsetH, -20);
        }
        w->click(kCancelButton);
        Close(*w);
    });
}

INSTANTIATE_TEST_SUITE_P(Builds, Dragging, testing::Values(platformMac, platformWindows),
                         [](const testing::TestParamInfo<PlatformBuild>& i) {
                             return i.param == platformMac ? "Mac" : "Windows";
                         });

class ShowOriginal : public DialogSession, public testing::WithParamInterface<PlatformBuild> {};

TEST_P(ShowOriginal, ShowsTheUnadjustedCopyAndRecomputesOnlyWhenSwitchedOff) {
    const PlatformBuild build = GetParam();
    // A 500x400 image with 16-bit channels.
    qhost::Document doc = PatternDocument(500, 400, ColorModel::RGB, 16);
    InDialog(doc, build, [&] {
        auto w = MakeWindow(build);
        Open(*w);
        // The first click turns Show Original on.
        w->click(proxyShowOriginal);
        EXPECT_TRUE(showOriginalMode);
        const std::vector<uint8_t> adjustedBefore = BufferBytes(pData.modBuffer, 3);
        w->dragSlider(31, 120);  // contrast 12: the adjusted copy is not recomputed
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3), adjustedBefore);
        if (build == platformMac) {
            // Drawn at once: the unadjusted copy is what the host shows.
            const qhost::ImageBuffer* frame = host->display().frame(host->platformContext());
            ASSERT_NE(frame, nullptr);
            const proxyPlacement p = placeProxyInArea(w->previewArea());
            EXPECT_EQ(FramePlanes(*frame, p.dstRow, p.dstCol, pData.proxyHeight, pData.proxyWidth, 3),
                      BufferBytes(pData.origBuffer, 3));
        }
        w->click(proxyShowOriginal);
        EXPECT_FALSE(showOriginalMode);
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), gParams->values));
        // Switching off recomputes with the contrast of 12 set meanwhile, so the adjusted copy
        // changes.
        EXPECT_NE(BufferBytes(pData.modBuffer, 3), adjustedBefore);
        w->click(kCancelButton);
        Close(*w);
    });
}

INSTANTIATE_TEST_SUITE_P(Builds, ShowOriginal, testing::Values(platformMac, platformWindows),
                         [](const testing::TestParamInfo<PlatformBuild>& i) {
                             return i.param == platformMac ? "Mac" : "Windows";
                         });

TEST_F(Pointer, WindowsPaintCentresThePreviewAndClearsWhatItNoLongerCovers) {
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        Open(*w);
        const VRect a = w->previewArea();
        // 240 units from fit mode take Windows to level 6.
        w->wheel(OnScreen(*w, PreviewCentre(*w)), 240);  // level 6: 318 x 300
        proxyPaint first = winPaintProxy(*w, host->platformContext());
        EXPECT_EQ(first.uncoveredCount, 0);
        // The image is centred in item 900 with integer halves.
        EXPECT_EQ(first.drawn.top, (a.top + a.bottom - 300) / 2);
        EXPECT_EQ(first.drawn.left, (a.left + a.right - 318) / 2);
        const qhost::ImageBuffer* frame = host->display().frame(host->platformContext());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(FramePlanes(*frame, first.drawn.top, first.drawn.left, 300, 318, 3), BufferBytes(pData.modBuffer, 3));
        // Back in fit mode the proxy keeps its width but is 62 rows lower. That leaves two strips
        // of the old rectangle uncovered: one above the new top and one below the new bottom, both
        // as wide as the old image.
        w->wheel(OnScreen(*w, PreviewCentre(*w)), -240);  // fit mode: 318 x 238
        ASSERT_EQ(pData.proxyHeight, 238);
        const proxyPaint second = winPaintProxy(*w, host->platformContext());
        ASSERT_EQ(second.uncoveredCount, 2);
        EXPECT_EQ(RectText(second.uncovered[0]),
                  RectText(VRect{first.drawn.top, first.drawn.left, second.drawn.top, first.drawn.right}));
        EXPECT_EQ(RectText(second.uncovered[1]),
                  RectText(VRect{second.drawn.bottom, first.drawn.left, first.drawn.bottom, first.drawn.right}));
        // After a host error nothing is painted.
        *gResult = -1;
        // With gResult set to an error nothing is drawn, so the drawn rectangle stays empty.
        // gResult is cleared again so the dialog can end normally.
        EXPECT_EQ(winPaintProxy(*w, host->platformContext()).drawn.bottom, 0);
        *gResult = 0;
        w->click(kCancelButton);
        Close(*w);
    });
}

// After OK or Cancel the preview is gone; whatever the platform still
// delivers must not build it again (its buffers would outlive the dialog).
TEST_F(Pointer, EventsAfterTheDialogEndedChangeNothing) {
    for (PlatformBuild build : {platformWindows, platformMac}) {
        SCOPED_TRACE(build == platformMac ? "Mac" : "Windows");
        InDialog(doc, build, [&] {
            // A non-fit level, so a stray wheel or drag would have work to do.
            pData.zoomLevel = 2;
            auto w = MakeWindow(build);
            Open(*w);
            w->click(kOKButton);
            Close(*w);
            // OK ends the dialog with 1, and the colour-space tables are released with the
            // preview.
            EXPECT_EQ(w->endedWith, 1);
            EXPECT_FALSE(colorspaceLUTsPresent());
            const VPoint centre = PreviewCentre(*w);
            const ParameterValues values = gParams->values;
            w->clearCalls();
            // The Windows wheel carries screen coordinates, the macOS wheel global ones.
            w->wheel(build == platformMac ? centre : OnScreen(*w, centre), 240);
            w->press(centre);
            w->drag(Add(centre, 10, 10));
            w->release(centre);
            w->resize(ProxySize{1100, 900});
            w->dragSlider(21, 150);
            w->typeText(32, "3");
            w->click(kResetButton);
            w->click(kOKButton);
            // The buffers stay freed, the record is unchanged, and no second end-dialog call
            // appears.
            EXPECT_EQ(pData.origBuffer, nullptr);
            EXPECT_EQ(pData.modBuffer, nullptr);
            EXPECT_FALSE(colorspaceLUTsPresent());
            EXPECT_EQ(gParams->values, values);
            EXPECT_EQ(w->count("end dialog"), 0u);
        });
    }
}

}  // namespace

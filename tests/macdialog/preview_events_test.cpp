// The preview's Carbon events: the window's size at opening and while the
// user resizes it, the wheel, the zoom buttons, pressing and dragging.
#include "host_fixture.h"
#include "mac_dialog_fixture.h"

namespace {

// The 1300 x 900 document is larger than the 616 x 444 preview area in both directions.
class PreviewEventsTest : public MacDialogTest {
protected:
    // L = 3 in the nib's 616 x 444 preview area.
    qhost::Document doc = PatternDocument(1300, 900, qhost::ColorModel::RGB, 8);

    // The zoom level a run leaves remembered after the session's actions
    // and Cancel, starting from view.
    int32_t LevelAfter(const View& view, const std::function<void(WindowRef)>& act) {
        // The view is stored before the run. Cancel still leaves the view's Zoom in the registry,
        // and the return value relies on that.
        Remember(DefaultGUI, view);
        RunDialog(doc, [&](WindowRef w) {
            act(w);
            cs::sendCommand(w, kHICommandCancel);
        });
        return RememberedInteger("Zoom");
    }
};

// Window-local (v, h) = (200, 500), inside the preview's 44..488 x 320..936.
Point InPreview(WindowRef w) { return cs::globalPoint(w, 200, 500); }

TEST_F(PreviewEventsTest, FirstUseOpensAt948By500CentredOnTheMainScreen) {
    RunDialog(doc, [&](WindowRef w) {
        // The window's content must be 948 x 500, and its structure must be centred on the main
        // screen to within one pixel.
        const Rect content = cs::contentBounds(w), s = cs::structureBounds(w), screen = cs::mainScreenBounds();
        EXPECT_EQ(content.right - content.left, 948);
        EXPECT_EQ(content.bottom - content.top, 500);
        EXPECT_LE(std::abs((s.left - screen.left) - (screen.right - s.right)), 1);
        EXPECT_LE(std::abs((s.top - 22) - (screen.bottom - s.bottom)), 1);  // below the menu bar
        cs::sendCommand(w, kHICommandCancel);
    });
    // The opening size is remembered even though the run was cancelled.
    EXPECT_EQ(RememberedInteger("Zmww"), 948);
    EXPECT_EQ(RememberedInteger("Zmwh"), 500);
}

TEST_F(PreviewEventsTest, ARememberedSizeIsRestoredAndKeptOnTheScreen) {
    // A 1024 x 600 screen, against which the remembered 1000 x 700 must be fitted.
    cs::reset(1024, 600);
    View view;
    view.windowWidth = 1000;
    view.windowHeight = 700;  // taller than the screen
    Remember(DefaultGUI, view);
    RunDialog(doc, [&](WindowRef w) {
        const Rect content = cs::contentBounds(w), s = cs::structureBounds(w);
        EXPECT_EQ(content.right - content.left, 1000);
        // The structure is clamped to the screen's 600 less 22 rows, 578 in all, while the
        // remembered width of 1000 is kept.
        EXPECT_EQ(s.bottom - s.top, 600 - 22);
        EXPECT_GE(s.top, 22);
        EXPECT_LE(s.bottom, 600);
        // The preview control follows the window.
        const Rect preview = cs::controlBounds(cs::control(w, 900));
        // The preview keeps fixed margins: 948 - 616 = 332 across and 500 - 444 = 56 down, so its
        // right edge is 320 + 1000 - 332 = 988.
        EXPECT_EQ(preview.right, 320 + 1000 - (948 - 616));
        EXPECT_EQ(preview.bottom, 44 + (content.bottom - content.top) - (500 - 444));
        cs::sendCommand(w, kHICommandCancel);
    });
}

TEST_F(PreviewEventsTest, TheUserCannotMakeTheWindowSmallerThan948By500) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // Each dimension is clamped on its own: 947 x 600 becomes 948 x 600, and 1100 x 650 is left as
    // it is. The last resize, 1100 x 650, is the size remembered.
    const Case cases[] = {{900, 400, 948, 500}, {948, 499, 948, 500}, {947, 600, 948, 600}, {1100, 650, 1100, 650}};
    RunDialog(doc, [&](WindowRef w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            const Rect got = cs::userResize(w, c.width, c.height);
            EXPECT_EQ(got.right - got.left, c.expectedWidth);
            EXPECT_EQ(got.bottom - got.top, c.expectedHeight);
            const Rect preview = cs::controlBounds(cs::control(w, 900));
            EXPECT_EQ(preview.right - preview.left, c.expectedWidth - (948 - 616));
            EXPECT_EQ(preview.bottom - preview.top, c.expectedHeight - (500 - 444));
        }
        cs::sendCommand(w, kHICommandCancel);
    });
    EXPECT_EQ(RememberedInteger("Zmww"), 1100);
    EXPECT_EQ(RememberedInteger("Zmwh"), 650);
}

TEST_F(PreviewEventsTest, GrowingTheWindowUntilTheImageFitsSwitchesToFitMode) {
    // At level 1 the 800 x 400 image stays at 1. Resizing to 1200 x 500 gives a preview of 1200 -
    // 332 = 868 by 500 - 56 = 444, which holds 800 x 400, so the level becomes 0 (fit).
    doc = PatternDocument(800, 400, qhost::ColorModel::RGB, 8);
    View view;
    view.zoom = 1;
    EXPECT_EQ(LevelAfter(view, [](WindowRef) {}), 1);
    EXPECT_EQ(LevelAfter(view, [](WindowRef w) { cs::userResize(w, 1200, 500); }), 0);
}

TEST_F(PreviewEventsTest, WheelAndZoomButtons) {
    struct Case {
        const char* what;
        int32_t from;
        std::function<void(WindowRef)> act;
        int32_t level;
    };
    // Level 0 is fit mode. A wheel event at h = 100 falls left of the preview's left edge at 320,
    // so it is ignored; zooming out while in fit mode leaves the level at 0.
    const Case cases[] = {
        {"wheel +3 from fit (L = 3) stops at level 1", 0, [](WindowRef w) { cs::mouseWheel(w, InPreview(w), 3); }, 1},
        {"wheel +1 from fit", 0, [](WindowRef w) { cs::mouseWheel(w, InPreview(w), 1); }, 2},
        {"wheel -1 from level 1", 1, [](WindowRef w) { cs::mouseWheel(w, InPreview(w), -1); }, 2},
        {"wheel outside the preview", 0, [](WindowRef w) { cs::mouseWheel(w, cs::globalPoint(w, 200, 100), 3); }, 0},
        {"zoom in button", 0, [](WindowRef w) { cs::clickCommand(w, Code("Zmin")); }, 2},
        {"zoom out button", 1, [](WindowRef w) { cs::clickCommand(w, Code("Zmot")); }, 2},
        {"zoom out button in fit mode", 0, [](WindowRef w) { cs::clickCommand(w, Code("Zmot")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View view;
        view.zoom = c.from;
        EXPECT_EQ(LevelAfter(view, c.act), c.level);
    }
}

TEST_F(PreviewEventsTest, PressesCountOnAllFourEdgesOfThePreview) {
    struct Case {
        short v, h;
        bool inside;
    };
    // Both bounding coordinates count on every side (44 and 488, 320 and 936), and one pixel
    // beyond any of them does not.
    const Case cases[] = {{44, 500, true},  {488, 500, true},  {200, 320, true},  {200, 936, true},
                          {43, 500, false}, {489, 500, false}, {200, 319, false}, {200, 937, false}};
    RunDialog(doc, [&](WindowRef w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.v) + ", " + std::to_string(c.h));
            EXPECT_EQ(cs::mouseDown(w, cs::globalPoint(w, c.v, c.h)), c.inside ? noErr : eventNotHandledErr);
        }
        cs::sendCommand(w, kHICommandCancel);
    });
}

TEST_F(PreviewEventsTest, DraggingPansTheViewAndTheWindowShowsIt) {
    View view;
    view.zoom = 1;
    view.offsetH = 300;
    view.offsetV = 200;
    view.focalH = 300;
    view.focalV = 200;
    // Each call stores the same view again, so every action starts from identical offsets. The
    // pair is (Zmov, Zmoh), vertical first.
    auto offsetsAfter = [&](const std::function<void(WindowRef)>& act, qhost::ImageBuffer* frame) {
        Remember(DefaultGUI, view);
        RunDialog(doc, [&](WindowRef w) {
            act(w);
            if (frame != nullptr) *frame = *Frame(GetWindowPort(w));
            cs::sendCommand(w, kHICommandCancel);
        });
        return std::make_pair(RememberedInteger("Zmov"), RememberedInteger("Zmoh"));
    };
    const auto still = offsetsAfter([](WindowRef) {}, nullptr);
    // A press outside the preview is refused, and the drag after it must not pan either.
    const auto outsideFirst = offsetsAfter(
        [](WindowRef w) {
            EXPECT_EQ(cs::mouseDown(w, cs::globalPoint(w, 200, 100)), eventNotHandledErr);
            EXPECT_EQ(cs::mouseDragged(w, cs::globalPoint(w, 200, 500)), eventNotHandledErr);
        },
        nullptr);
    EXPECT_EQ(outsideFirst, still);

    qhost::ImageBuffer frame;
    const auto dragged = offsetsAfter(
        [](WindowRef w) {
            // The pointer moves 10 up and 20 left in total, over two drag steps.
            EXPECT_EQ(cs::mouseDown(w, cs::globalPoint(w, 200, 500)), noErr);
            EXPECT_EQ(cs::mouseDragged(w, cs::globalPoint(w, 195, 490)), noErr);
            EXPECT_EQ(cs::mouseDragged(w, cs::globalPoint(w, 190, 480)), noErr);
        },
        &frame);
    // The image follows the pointer: the view moves the other way.
    EXPECT_EQ(dragged.first, still.first + 10);
    EXPECT_EQ(dragged.second, still.second + 20);
    // At level 1 the 616 x 444 preview fills control 900 with the image
    // from the offsets on, offsets counted from the centred view.
    const qhost::Document adjusted = Filtered(doc, DefaultGUI, *host);
    // The centred view starts at (900 - 444) / 2 = 228 rows and (1300 - 616) / 2 = 342 columns,
    // and the remembered offsets are added to those.
    const int top = (900 - 444) / 2 + dragged.first, left = (1300 - 616) / 2 + dragged.second;
    int wrong = 0;
    // Samples every 7th row and every 5th column of the preview and counts the channels that
    // differ from the filtered image.
    for (int y = 0; y < 444; y += 7)
        for (int x = 0; x < 616; x += 5)
            for (int c = 0; c < 3; ++c)
                wrong += frame.row(44 + y)[(320 + x) * 3 + c] !=
                         adjusted.image.row(top + y)[(left + x) * 3 + c];
    EXPECT_EQ(wrong, 0);
}

}  // namespace

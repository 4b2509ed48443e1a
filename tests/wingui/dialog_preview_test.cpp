// The live preview as the window shows it: after a slider move, a wheel
// zoom, a drag, a resize and with Show Original, the preview area on screen
// holds exactly the buffer the filter drew.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialog_session.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::Capture;
using winsupport::WaitUntil;

bool Same(const Capture& a, const Capture& b) { return a.width == b.width && a.height == b.height && a.rgb == b.rgb; }

POINT CentreOfPreview(HWND dialog) {
    RECT r{};
    ::GetWindowRect(winsupport::ControlById(dialog, 900), &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Waits until the dialog has drawn again after `before` draws and shows
// what it drew; answers the drawn pixels.
::testing::AssertionResult ShowsNewDraw(const DialogSession& session, uint64_t before, Capture& drawn) {
    std::string why = "no new draw";
    const bool shown = WaitUntil(
        [&] { return session.drawCount() > before && session.PreviewShowsLastDraw(&why); }, kStepTimeout);
    if (!shown) return ::testing::AssertionFailure() << why;
    drawn = session.LastDraw();
    return ::testing::AssertionSuccess();
}

TEST(Dialog, ThePreviewShowsTheAdjustedBufferAfterEachChangeOfValuesViewAndSize) {
    DialogSession session(GradientImage(1200, 900));
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    Capture opened, brighter, original, zoomed, panned, resized;
    ASSERT_TRUE(ShowsNewDraw(session, 0, opened));

    uint64_t draws = session.drawCount();
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 22, L"1.6"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21) == 160; }, kStepTimeout));
    ASSERT_TRUE(ShowsNewDraw(session, draws, brighter));
    EXPECT_FALSE(Same(brighter, opened)) << "the preview did not follow the brightness";
    session.Screenshot("dialog_preview_brighter");

    draws = session.drawCount();
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 901));
    ASSERT_TRUE(WaitUntil([&] { return ::IsDlgButtonChecked(dialog, 901) == BST_CHECKED; }, kStepTimeout));
    ASSERT_TRUE(ShowsNewDraw(session, draws, original));
    EXPECT_FALSE(Same(original, brighter));
    session.Screenshot("dialog_preview_original");
    draws = session.drawCount();
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 901));
    Capture again;
    ASSERT_TRUE(ShowsNewDraw(session, draws, again));
    EXPECT_TRUE(Same(again, brighter)) << "switching Show Original off shows the adjusted image again";

    // Two notches towards the user's screen zoom in: a new view at a
    // finer level, larger than the fitted one.
    draws = session.drawCount();
    ASSERT_TRUE(winsupport::PostWheel(dialog, CentreOfPreview(dialog), 240));
    ASSERT_TRUE(ShowsNewDraw(session, draws, zoomed));
    EXPECT_FALSE(Same(zoomed, brighter));
    session.Screenshot("dialog_preview_zoomed");

    // Dragging inside the preview pans the view.
    draws = session.drawCount();
    const POINT press = CentreOfPreview(dialog);
    ASSERT_TRUE(winsupport::PostMouse(dialog, WM_LBUTTONDOWN, press, MK_LBUTTON));
    ASSERT_TRUE(winsupport::PostMouse(dialog, WM_MOUSEMOVE, POINT{press.x + 40, press.y + 25}, MK_LBUTTON));
    ASSERT_TRUE(winsupport::PostMouse(dialog, WM_LBUTTONUP, POINT{press.x + 60, press.y + 30}));
    ASSERT_TRUE(ShowsNewDraw(session, draws, panned));
    EXPECT_FALSE(Same(panned, zoomed));
    session.Screenshot("dialog_preview_panned");

    // A larger window: the preview follows.
    draws = session.drawCount();
    RECT window{};
    ::GetWindowRect(dialog, &window);
    ASSERT_TRUE(::SetWindowPos(dialog, nullptr, window.left, window.top, window.right - window.left + 200,
                               window.bottom - window.top + 120, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(ShowsNewDraw(session, draws, resized));
    EXPECT_GT(size_t(resized.width) * resized.height, size_t(panned.width) * panned.height);
    session.Screenshot("dialog_preview_resized");

    ASSERT_TRUE(winsupport::ClickButtonById(dialog, IDOK));
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.outcome().result, 0);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
}

}  // namespace
}  // namespace dialogtest

// The window driver against a window of known controls, opened on another
// thread as the module's windows are: what the driver reads must be what
// the controls hold, and what it does must reach the window as a user's
// action would.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "winsupport/background_call.h"
#include "winsupport/window_driver.h"
#include "winsupport/windowing_check.h"

namespace {

using namespace std::chrono_literals;

// The fixture's control ids; the test uses 999 as an id that no control has.
constexpr int kLabelId = 100;
constexpr int kEditId = 101;
constexpr int kTrackbarId = 102;
constexpr int kApplyId = 103;
constexpr wchar_t kFixtureTitle[] = L"Window Driver Fixture";
constexpr wchar_t kFixtureClass[] = L"WindowDriverFixture";
constexpr auto kTimeout = 30s;

// What the fixture window was told by its controls.
struct FixtureLog {
    // Atomic because the fixture's thread writes these counters while the test's thread reads
    // them.
    std::atomic<int> editChanges{0};
    std::atomic<int> applyClicks{0};
    std::atomic<int> thumbPosition{-1};
    std::atomic<int> endTracks{0};
};

LRESULT CALLBACK FixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Zero until RunFixtureWindow stores the log, so messages sent while the window is still being
    // created find no log; every use checks for null.
    auto* log = reinterpret_cast<FixtureLog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            if (log != nullptr && LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE)
                ++log->editChanges;
            if (log != nullptr && LOWORD(wParam) == kApplyId && HIWORD(wParam) == BN_CLICKED)
                ++log->applyClicks;
            return 0;
        case WM_HSCROLL:
            // A horizontal trackbar notifies its parent with WM_HSCROLL, and with TB_THUMBPOSITION
            // the thumb position rides in the high word.
            if (log != nullptr && LOWORD(wParam) == TB_THUMBPOSITION)
                log->thumbPosition = HIWORD(wParam);
            if (log != nullptr && LOWORD(wParam) == TB_ENDTRACK) ++log->endTracks;
            return 0;
        // Destroying the window ends the fixture's message loop, which lets the background call
        // return.
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// Each child is 200 by 24 at x 10 and the given y. The id travels in the menu parameter, as child
// windows take it.
void AddControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                int y) {
    ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 10, y, 200, 24, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      ::GetModuleHandleW(nullptr), nullptr);
}

// Opens the fixture window and runs its message loop until it is closed.
void RunFixtureWindow(FixtureLog* log) {
    // Registers the common-control class the trackbar needs before the trackbar is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FixtureProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kFixtureClass;
    // Adding 1 to a system colour index is how a window class names that colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    ::RegisterClassExW(&windowClass);  // fails harmlessly when already registered

    HWND window =
        ::CreateWindowExW(0, kFixtureClass, kFixtureTitle, WS_OVERLAPPEDWINDOW, 40, 40, 260, 200,
                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Without a window the call simply returns, and the test's wait gives up through
    // fixture.finished().
    if (window == nullptr) return;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(log));
    AddControl(window, L"STATIC", L"Brightness", 0, kLabelId, 10);
    AddControl(window, L"EDIT", L"1.5", WS_BORDER | ES_AUTOHSCROLL, kEditId, 40);
    // Set to the range 0 to 200 at position 50, which are the values the test later reads back.
    HWND trackbar =
        ::CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | WS_VISIBLE | TBS_HORZ, 10, 70, 200,
                          30, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrackbarId)),
                          ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
    ::SendMessageW(trackbar, TBM_SETPOS, TRUE, 50);
    AddControl(window, L"BUTTON", L"&Apply", BS_PUSHBUTTON, kApplyId, 110);
    ::ShowWindow(window, SW_SHOW);

    MSG message;
    // Runs until the WM_QUIT posted on WM_DESTROY; a GetMessageW error (-1) also ends the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

TEST(WindowDriver, ReadsAndDrivesTheControlsOfAWindowOnAnotherThread) {
    const std::string noWindows = winsupport::WindowingUnavailableReason();
    ASSERT_TRUE(noWindows.empty()) << noWindows;

    // Shared, and copied into the call, so the log outlives the test body if the fixture's thread
    // is left running.
    auto log = std::make_shared<FixtureLog>();
    winsupport::BackgroundCall fixture([log] { RunFixtureWindow(log.get()); });
    winsupport::WindowQuery query;
    query.title = kFixtureTitle;
    HWND window = winsupport::WaitForTopLevelWindow(query, kTimeout,
                                                    [&fixture] { return fixture.finished(); });
    ASSERT_NE(window, nullptr) << "the fixture window did not open";
    EXPECT_EQ(winsupport::ClassName(window), kFixtureClass);

    struct Expected {
        const wchar_t* className;
        int id;
        const wchar_t* text;
    };
    // Listed in creation order, which is the order the test expects ChildControls to return. Class
    // names are compared without regard to case.
    const Expected expected[] = {{L"Static", kLabelId, L"Brightness"},
                                 {L"Edit", kEditId, L"1.5"},
                                 {L"msctls_trackbar32", kTrackbarId, L""},
                                 {L"Button", kApplyId, L"&Apply"}};
    const std::vector<winsupport::ControlInfo> controls = winsupport::ChildControls(window);
    ASSERT_EQ(controls.size(), std::size(expected));
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(::_wcsicmp(controls[i].className.c_str(), expected[i].className), 0)
            << "control " << i << " has class " << controls[i].className;
        EXPECT_EQ(controls[i].id, expected[i].id);
        EXPECT_EQ(controls[i].text, expected[i].text);
        EXPECT_TRUE(controls[i].visible);
    }
    EXPECT_EQ(winsupport::ControlText(window, kLabelId), L"Brightness");
    // An id with no control gives nullopt, which is distinct from an empty text.
    EXPECT_EQ(winsupport::ControlText(window, 999), std::nullopt);

    ASSERT_TRUE(winsupport::SetEditText(window, kEditId, L"2.25"));
    EXPECT_EQ(winsupport::ControlText(window, kEditId), L"2.25");
    // WM_SETTEXT is sent, and the edit notifies its parent before the send returns, so the count
    // is already 1.
    EXPECT_EQ(log->editChanges.load(), 1);

    EXPECT_EQ(winsupport::TrackbarPosition(window, kTrackbarId), 50);
    EXPECT_EQ(winsupport::TrackbarPosition(window, 999), std::nullopt);
    ASSERT_TRUE(winsupport::MoveTrackbar(window, kTrackbarId, 120));
    EXPECT_EQ(winsupport::TrackbarPosition(window, kTrackbarId), 120);
    // MoveTrackbar sends the parent's notifications itself, so the fixture has already seen the
    // thumb at 120 and exactly one end of tracking.
    EXPECT_EQ(log->thumbPosition.load(), 120);
    EXPECT_EQ(log->endTracks.load(), 1);

    // Clicks are posted: they arrive once the window's thread gets to them.
    ASSERT_TRUE(winsupport::ClickButton(window, L"Apply"));
    EXPECT_TRUE(winsupport::WaitUntil([&] { return log->applyClicks == 1; }, kTimeout));
    ASSERT_TRUE(winsupport::ClickButtonById(window, kApplyId, winsupport::ClickMethod::Command));
    EXPECT_TRUE(winsupport::WaitUntil([&] { return log->applyClicks == 2; }, kTimeout));
    // The driver strips mnemonics from captions before comparing, so a caption given with its '&'
    // matches no button.
    EXPECT_FALSE(winsupport::ClickButton(window, L"&Apply")) << "captions match without mnemonics";
    EXPECT_FALSE(winsupport::ClickButtonById(window, kEditId)) << "an edit field is no button";

    // WM_CLOSE leads the default handling to destroy the window, and WM_DESTROY then quits the
    // loop; the window goes first, then the background call ends.
    ASSERT_TRUE(winsupport::RequestClose(window));
    EXPECT_TRUE(winsupport::WaitUntilGone(window, kTimeout));
    EXPECT_TRUE(fixture.waitFor(kTimeout));
    // Still 2, because the two refused clicks posted nothing.
    EXPECT_EQ(log->applyClicks.load(), 2);
}

TEST(WindowDriver, ReadsCaptionsWithoutMnemonics) {
    const struct {
        const wchar_t* caption;
        const wchar_t* shown;
    } cases[] = {{L"OK", L"OK"},
                 {L"&Save Settings", L"Save Settings"},
                 {L"Save && Close", L"Save & Close"},
                 {L"E&xit", L"Exit"},
                 {L"Trailing&", L"Trailing"},
                 {L"", L""}};
    // For 'Save && Close', the first '&' is skipped and the second is kept, giving 'Save & Close'.
    // A trailing '&' is dropped.
    for (const auto& c : cases) EXPECT_EQ(winsupport::WithoutMnemonics(c.caption), c.shown);
}

}  // namespace

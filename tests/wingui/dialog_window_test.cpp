// The dialog's window: its size at first use, a remembered size larger than
// the screen, the minimum while dragging its frame, the logo's colour rule,
// system colour changes passed on to the controls, and the ways it can be
// closed besides OK and Cancel, each leaving no buffer or colour table
// behind; a preview that throws while it paints.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "dialog_session.h"
#include "plugin/descriptor_procs.h"
#include "plugin/host_result_codes.h"
#include "plugin/host_types.h"
#include "plugin_module.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::WaitUntil;

SIZE OuterSize(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The window size the template asks for.
SIZE TemplateSize(HWND dialog) {
    RECT r{0, 0, 442, 273};
    ::MapDialogRect(dialog, &r);
    ::AdjustWindowRectEx(&r, DWORD(::GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                         DWORD(::GetWindowLongW(dialog, GWL_EXSTYLE)));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Restores the system's button face colour however the test ends.
class FaceColourChange {
public:
    explicit FaceColourChange(COLORREF colour) : original_(::GetSysColor(COLOR_BTNFACE)) { Set(colour); }
    ~FaceColourChange() { Set(original_); }
    FaceColourChange(const FaceColourChange&) = delete;
    FaceColourChange& operator=(const FaceColourChange&) = delete;
    COLORREF original() const { return original_; }

private:
    static void Set(COLORREF colour) {
        const INT element = COLOR_BTNFACE;
        ::SetSysColors(1, &element, &colour);
    }
    COLORREF original_;
};

bool Visible(HWND dialog, int id) { return ::IsWindowVisible(winsupport::ControlById(dialog, id)) != FALSE; }

// A greyscale image: its preview is drawn as equal red, green and blue.
qhost::ImageBuffer GreyImage(int width, int height) {
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, 8, qhost::ColorModel::Grey);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.row(y)[x] = uint8_t((x * 3 + y * 5) % 256);
    return image;
}

TEST(Dialog, OpensAtItsTemplateSizeKeepsItsMinimumShowsTheLogoOnlyOnTheStandardFaceAndClosesFromTheSystemMenu) {
    DialogSession session(GreyImage(200, 150));
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return session.PreviewShowsLastDraw(&why); }, kStepTimeout)) << why;

    const SIZE size = OuterSize(dialog), wanted = TemplateSize(dialog);
    EXPECT_EQ(size.cx, wanted.cx);
    EXPECT_EQ(size.cy, wanted.cy);
    RECT at{};
    ::GetWindowRect(dialog, &at);
    EXPECT_EQ(at.left, (::GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2) << "centred on the screen";
    EXPECT_EQ(at.top, (::GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);

    // Dragging the left edge far in stops at the minimum, the right edge
    // staying where it was.
    RECT proposed{at.left + 300, at.top, at.right, at.bottom - 200};
    ::SendMessageW(dialog, WM_SIZING, WMSZ_BOTTOMLEFT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.right, at.right);
    EXPECT_EQ(proposed.right - proposed.left, size.cx);
    EXPECT_EQ(proposed.top, at.top);
    EXPECT_EQ(proposed.bottom - proposed.top, size.cy);

    // The logo: hidden on another face colour, shown on the standard one
    // while the dialog is open, hidden again after.
    {
        FaceColourChange other(RGB(200, 200, 200));
        ASSERT_TRUE(WaitUntil([&] { return !Visible(dialog, 13); }, kStepTimeout));
        FaceColourChange standard(RGB(236, 233, 216));
        ASSERT_TRUE(WaitUntil([&] { return Visible(dialog, 13); }, kStepTimeout));
        session.Screenshot("dialog_logo");
    }
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const bool standardFace = GetRValue(face) == 236 && GetGValue(face) == 233 && GetBValue(face) == 216;
    ASSERT_TRUE(WaitUntil([&] { return Visible(dialog, 13) == standardFace; }, kStepTimeout));

    // The system menu's Close ends the dialog as Cancel.
    ASSERT_TRUE(::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(session.WaitForEnd()) << "Close did not end the dialog";
    EXPECT_EQ(session.outcome().result, -128);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
}

TEST(Dialog, ARememberedSizeLargerThanTheScreenIsCutToItAndAltF4AfterAFailedFetchLeavesNothingBehind) {
    DialogSession session(GradientImage(200, 150), [](qhost::FilterHost& host) {
        // A run without the dialog leaves an entry; the window size in it
        // is then made larger than the screen.
        qhost::Document earlier = qhost::MakeDocument(GradientImage(16, 16));
        host.SetScript(qhost::Descriptor{}, plugInDialogDontDisplay);
        host.Run(earlier);
        for (auto& [key, entry] : host.registry().entries()) {
            entry.descriptor.put(qhost::DescriptorItem::Integer(FourCC("Zmpw"), 5000));
            entry.descriptor.put(qhost::DescriptorItem::Integer(FourCC("Zmph"), 4000));
        }
        host.SetScript(qhost::Descriptor{}, plugInDialogDisplay);
        // The preview's first fetch, while the dialog initialises, fails.
        host.faults().failNth(qhost::FaultKind::AdvanceState, host.faults().count(qhost::FaultKind::AdvanceState) + 1);
    });
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    const SIZE size = OuterSize(dialog);
    EXPECT_EQ(size.cx, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.cy, ::GetSystemMetrics(SM_CYSCREEN));
    // Still usable: the pairs answer.
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 22, L"1.5"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21) == 150; }, kStepTimeout));
    session.Screenshot("dialog_screen_sized");

    ASSERT_TRUE(::PostMessageW(dialog, WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29));
    ASSERT_TRUE(session.WaitForEnd()) << "Alt+F4 did not end the dialog";
    EXPECT_NE(session.outcome().result, 0);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
}

// The first slider's own procedure, and the system colour changes it saw.
WNDPROC gSliderProc = nullptr;
std::atomic<int> gSliderColourChanges{0};

LRESULT CALLBACK CountingSliderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOLORCHANGE) ++gSliderColourChanges;
    return ::CallWindowProcW(gSliderProc, window, message, wParam, lParam);
}

TEST(Dialog, ASystemColourChangeReachesTheSliders) {
    DialogSession session(GradientImage(200, 150));
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    HWND slider = ::GetDlgItem(dialog, 21);
    ASSERT_NE(slider, nullptr);
    gSliderProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(slider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingSliderProc)));
    ASSERT_NE(gSliderProc, nullptr);
    // Sent, so handled by the dialog's thread before the call returns.
    ::SendMessageW(dialog, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(gSliderColourChanges.load(), 1);
    ::SetWindowLongPtrW(slider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gSliderProc));
    ASSERT_TRUE(::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(session.WaitForEnd()) << "Close did not end the dialog";
}

// Sets an environment variable for the test's lifetime.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char* name, const char* value) : name_(name) { ::SetEnvironmentVariableA(name, value); }
    ~EnvironmentSetting() { ::SetEnvironmentVariableA(name_, nullptr); }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const char* name_;
};

// An exception from the preview while it paints (as a suite holder or an
// allocation may throw) stops at DissolveProc: the preview stops as after a
// host error, the controls go on working, and OK filters the document with
// the values chosen (the dialog's return clears the result slot), leaving no
// buffer behind.
TEST(Dialog, APreviewThatThrowsWhilePaintingStopsAtTheDialogProcedure) {
    EnvironmentSetting throws("QUILLANTRIX_TEST_PAINT_THROWS", "1");
    const qhost::ImageBuffer image = GradientImage(200, 150);
    DialogSession session(image, {}, true, &ThePaintFaultPlugin());
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    // Painted now, on the dialog's thread, before the call returns.
    ASSERT_TRUE(::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 22, L"1.5"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21) == 150; }, kStepTimeout));
    ASSERT_TRUE(::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(session.drawCount(), 0u);
    session.Screenshot("dialog_paint_threw");

    winsupport::PressKey(dialog, VK_RETURN);
    ASSERT_TRUE(session.WaitForEnd()) << "Enter did not end the dialog";
    ASSERT_EQ(session.outcome().result, noErr);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
    const std::optional<qhost::Descriptor> recorded = session.host().RecordedScript();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(session.document().image.pixels == FilterWithoutDialog(image, *recorded).pixels);
    EXPECT_FALSE(session.document().image.pixels == image.pixels);
}

}  // namespace
}  // namespace dialogtest

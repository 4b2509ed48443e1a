// The dialog as it opens: its controls as the template describes them, the
// logo's colour rule, and the window's size rules.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "dialog_session.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::ControlInfo;

// One row of the expected template; the rectangle stays in dialog units so the test holds for any
// font or screen scaling once MapDialogRect converts it.
struct ExpectedControl {
    int id;
    const wchar_t* className;
    const wchar_t* caption;  // null: not checked (edit fields show values)
    RECT units;              // x, y, width, height in dialog units
};

// In template order, which is the tab order.
const ExpectedControl kTemplate[] = {
    {1, L"Button", L"&OK", {15, 8, 34, 14}},
    {2, L"Button", L"&Cancel", {55, 8, 34, 14}},
    {12, L"Button", L"&Reset", {167, 8, 34, 14}},
    {900, L"Static", L"", {215, 39, 212, 219}},
    {20, L"Static", L"Brightness", {15, 33, 42, 8}},
    {22, L"Edit", nullptr, {168, 30, 32, 13}},
    {21, TRACKBAR_CLASSW, L"", {15, 44, 185, 18}},
    {30, L"Static", L"Contrast", {15, 67, 42, 8}},
    {32, L"Edit", nullptr, {168, 64, 32, 13}},
    {31, TRACKBAR_CLASSW, L"", {15, 78, 185, 17}},
    {40, L"Static", L"Brightness/Contrast Adjust", {15, 100, 98, 8}},
    {42, L"Edit", nullptr, {168, 97, 32, 13}},
    {41, TRACKBAR_CLASSW, L"", {15, 111, 185, 11}},
    {50, L"Static", L"Saturation", {15, 138, 42, 8}},
    {52, L"Edit", nullptr, {168, 134, 32, 13}},
    {51, TRACKBAR_CLASSW, L"", {15, 148, 185, 19}},
    {60, L"Static", L"Luminance Compensation", {15, 169, 82, 8}},
    {62, L"Edit", nullptr, {168, 169, 32, 13}},
    {61, TRACKBAR_CLASSW, L"", {15, 183, 185, 11}},
    {69, L"Static", L"Luminance Co-efficients: ", {15, 194, 82, 8}},
    {71, TRACKBAR_CLASSW, L"", {41, 208, 124, 11}},
    {72, L"Edit", nullptr, {168, 207, 32, 13}},
    {70, L"Static", L"Red", {15, 211, 26, 8}},
    {81, TRACKBAR_CLASSW, L"", {41, 227, 124, 11}},
    {82, L"Edit", nullptr, {168, 226, 32, 13}},
    {80, L"Static", L"Green", {15, 231, 26, 8}},
    {91, TRACKBAR_CLASSW, L"", {41, 246, 124, 11}},
    {92, L"Edit", nullptr, {168, 245, 32, 13}},
    {90, L"Static", L"Blue", {15, 250, 26, 8}},
    {121, L"Button", L"Save Settings", {215, 8, 50, 14}},
    {122, L"Button", L"Load Settings", {271, 8, 50, 14}},
    {901, L"Button", L"Show Original", {219, 25, 59, 10}},
    {11, L"Button", L"E&ntire image", {279, 25, 52, 8}},
    {13, L"Static", nullptr, {331, 8, 93, 15}},
};

// Maps both corners of the control's screen rectangle into the dialog's client coordinates, the
// space PixelsOf's results are in.
RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The dialog manager converts the position and the size each on its own.
RECT PixelsOf(HWND dialog, RECT units) {
    RECT r = units;
    ::MapDialogRect(dialog, &r);
    // MapDialogRect returns right and bottom as a pixel width and height, so they are added to the
    // converted left and top to give edges; converting the right edge itself, e.g. 15 + 34 = 49
    // units, could round differently from the converted 15 plus the converted 34.
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

TEST(Dialog, OpensWithTheTemplatesControlsAndTheDefaultsAndEscapeCancels) {
    DialogSession session(GradientImage(300, 200));
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    // Waiting until the preview shows its last draw keeps the screenshot from catching a
    // half-painted window.
    ASSERT_TRUE(winsupport::WaitUntil([&] { return session.PreviewShowsLastDraw(); }, kStepTimeout));
    session.Screenshot("dialog_opened");

    EXPECT_EQ(winsupport::WindowText(dialog), L"Quillantrix");
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), session.owner());
    const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME) << "the dialog has a resizing frame";
    EXPECT_TRUE(style & WS_CAPTION);

    const std::vector<ControlInfo> controls = winsupport::ChildControls(dialog);
    // An assertion, because the loop and the fixed indices below read controls at positions taken
    // from the table.
    ASSERT_EQ(controls.size(), std::size(kTemplate));
    // Pairs the i-th child with the i-th row, so a control out of tab order shows up as id
    // mismatches from that point on.
    for (size_t i = 0; i < controls.size(); ++i) {
        const ExpectedControl& want = kTemplate[i];
        const ControlInfo& got = controls[i];
        SCOPED_TRACE("control " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id) << "template (tab) order";
        EXPECT_EQ(::_wcsicmp(got.className.c_str(), want.className), 0);
        if (want.caption != nullptr) {
            EXPECT_EQ(got.text, want.caption);
        }
        const RECT at = ClientRectOf(dialog, got.handle), expected = PixelsOf(dialog, want.units);
        EXPECT_EQ(at.left, expected.left);
        EXPECT_EQ(at.top, expected.top);
        // The preview area's and the logo's far edges are not compared, only their top-left
        // corners.
        if (want.id != 900 && want.id != 13) {  // the preview follows the window; the logo takes its size
            EXPECT_EQ(at.right, expected.right);
            EXPECT_EQ(at.bottom, expected.bottom);
        }
        // The preview area 900 and the Entire image box 11 must be hidden and every other control
        // visible; the logo's visibility is not checked.
        const bool hidden = want.id == 900 || want.id == 11 || want.id == 13;
        if (want.id != 13) {
            EXPECT_EQ(got.visible, !hidden);
        }
        // Compared as strings, because the row's pointer need not be the same object as the
        // macro's literal.
        if (want.className == std::wstring(TRACKBAR_CLASSW)) {
            EXPECT_TRUE(got.style & TBS_NOTICKS);
            EXPECT_FALSE(got.style & TBS_VERT);
        }
        if (want.className == std::wstring(L"Edit")) {
            EXPECT_TRUE(got.style & ES_AUTOHSCROLL);
            EXPECT_FALSE(got.style & ES_MULTILINE);
        }
    }
    // Indices follow the table: 0 is OK, 31 Show Original, 32 Entire image and 33 the logo.
    EXPECT_EQ(controls[0].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(controls[31].style & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(controls[32].style & BS_TYPEMASK, BS_CHECKBOX);
    EXPECT_EQ(controls[33].style & SS_TYPEMASK, SS_BITMAP);
    EXPECT_NE(::SendMessageW(controls[33].handle, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "bitmap 113";

    // The pairs show the defaults.
    const std::map<int, std::pair<const wchar_t*, int>> pairs = {
        {22, {L"1.0", 100}},  {32, {L"0.0", 0}},      {42, {L"0.75", 75}},    {52, {L"1.0", 100}},
        {62, {L"1.0", 100}},  {72, {L"0.2126", 2126}}, {82, {L"0.7152", 7152}}, {92, {L"0.0722", 722}}};
    // Each slider's id is its field's id minus one; positions are the value times 100, except the
    // three coefficient sliders at times 10000, e.g. 0.2126 is 2126.
    for (const auto& [field, want] : pairs) {
        EXPECT_EQ(winsupport::ControlText(dialog, field), std::wstring(want.first)) << field;
        EXPECT_EQ(winsupport::TrackbarPosition(dialog, field - 1), want.second) << field - 1;
    }
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 11), BST_UNCHECKED);

    // Escape is Cancel: nothing is filtered and the preview's buffers and
    // colour tables are freed.
    ASSERT_TRUE(winsupport::PressKey(winsupport::ControlById(dialog, 22), VK_ESCAPE));
    ASSERT_TRUE(session.WaitForEnd()) << "Escape did not end the dialog";
    // Cancel is reported as -128, as against 0 for OK.
    EXPECT_EQ(session.outcome().result, -128);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u) << "preview buffers or colour tables left allocated";
    // The document must still equal a fresh gradient of the same size, which needs GradientImage
    // to give the same pixels on every call.
    EXPECT_TRUE(session.document().image.pixels == GradientImage(300, 200).pixels);
}

}  // namespace
}  // namespace dialogtest

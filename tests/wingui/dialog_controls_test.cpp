// The slider/field pairs, Reset, the hidden Entire image box and OK, driven
// with the mouse and the keyboard as a user drives them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "dialog_session.h"
#include "plugin/host_types.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::WaitUntil;

// How the Windows field shows position / 100: at least one decimal, no
// trailing zeros after it.
std::wstring HundredthsText(int position) {
    std::wstring text = std::to_wstring(position / 100) + L"." + std::to_wstring(position / 10 % 10) +
                        std::to_wstring(position % 10);
    if (text.back() == L'0') text.pop_back();
    return text;
}

bool FieldShows(HWND dialog, int field, const std::wstring& text) {
    return winsupport::ControlText(dialog, field) == text;
}

bool SliderAt(HWND dialog, int slider, int position) { return winsupport::TrackbarPosition(dialog, slider) == position; }

double Recorded(const qhost::Descriptor& script, const char (&key)[5]) {
    const qhost::DescriptorItem* item = script.find(FourCC(key));
    return item == nullptr ? -1.0 : item->floatValue;
}

TEST(Dialog, SlidersFieldsResetAndEntireImageFollowTheUserAndOkFiltersWithTheirValues) {
    const qhost::ImageBuffer image = GradientImage(240, 160);
    DialogSession session(image);
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();

    // The hidden Entire image box still follows the flag; Reset clears it
    // and brings back the defaults.
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 11, winsupport::ClickMethod::Command));
    ASSERT_TRUE(WaitUntil([&] { return ::IsDlgButtonChecked(dialog, 11) == BST_CHECKED; }, kStepTimeout));
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 42, L"0.5"));
    ASSERT_TRUE(WaitUntil([&] { return SliderAt(dialog, 41, 50); }, kStepTimeout));
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 12));
    ASSERT_TRUE(WaitUntil([&] { return FieldShows(dialog, 42, L"0.75"); }, kStepTimeout));
    EXPECT_TRUE(SliderAt(dialog, 41, 75));
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 11), BST_UNCHECKED);

    // Dragging the brightness thumb: the field shows where it landed.
    ASSERT_TRUE(winsupport::DragTrackbarThumb(dialog, 21, 133));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21).value_or(100) != 100; }, kStepTimeout));
    int brightness = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            brightness = winsupport::TrackbarPosition(dialog, 21).value_or(-1);
            return FieldShows(dialog, 22, HundredthsText(brightness));
        },
        kStepTimeout))
        << "brightness slider at " << brightness;
    EXPECT_GT(brightness, 110);

    // A key on the contrast slider moves it one step: 0.1.
    ASSERT_TRUE(winsupport::PressKey(winsupport::ControlById(dialog, 31), VK_RIGHT));
    ASSERT_TRUE(WaitUntil([&] { return FieldShows(dialog, 32, L"0.1"); }, kStepTimeout));
    EXPECT_TRUE(SliderAt(dialog, 31, 1));

    // Typing: a comma is a decimal point, an emptied field takes the
    // default, two minus signs cancel out.
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 52, L"1,5"));
    ASSERT_TRUE(WaitUntil([&] { return SliderAt(dialog, 51, 150); }, kStepTimeout));
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 52, L""));
    ASSERT_TRUE(WaitUntil([&] { return SliderAt(dialog, 51, 100); }, kStepTimeout));
    EXPECT_TRUE(FieldShows(dialog, 52, L"")) << "the field keeps what the user left in it";
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 52, L"1,5"));
    ASSERT_TRUE(WaitUntil([&] { return SliderAt(dialog, 51, 150); }, kStepTimeout));
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 32, L"--2"));
    ASSERT_TRUE(WaitUntil([&] { return SliderAt(dialog, 31, 20); }, kStepTimeout));
    EXPECT_TRUE(FieldShows(dialog, 32, L"--2"));
    ASSERT_TRUE(WaitUntil([&] { return session.PreviewShowsLastDraw(); }, kStepTimeout));
    session.Screenshot("dialog_controls");

    // Enter in a field is the default button, OK.
    ASSERT_TRUE(winsupport::PressKey(winsupport::ControlById(dialog, 52), VK_RETURN));
    ASSERT_TRUE(session.WaitForEnd()) << "Enter did not end the dialog";
    ASSERT_EQ(session.outcome().result, 0);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);

    const std::optional<qhost::Descriptor> recorded = session.host().RecordedScript();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_DOUBLE_EQ(Recorded(*recorded, "brgH"), brightness / 100.0);
    EXPECT_DOUBLE_EQ(Recorded(*recorded, "conT"), 2.0);
    EXPECT_DOUBLE_EQ(Recorded(*recorded, "satU"), 1.5);
    EXPECT_DOUBLE_EQ(Recorded(*recorded, "bAdj"), 0.75);
    // The document is what the same values give without the dialog.
    const qhost::ImageBuffer expected = FilterWithoutDialog(image, *recorded);
    EXPECT_TRUE(session.document().image.pixels == expected.pixels);
    EXPECT_FALSE(session.document().image.pixels == image.pixels);
}

}  // namespace
}  // namespace dialogtest

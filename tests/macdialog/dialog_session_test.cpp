// The dialog through its Carbon window: the pairs, Reset, Show Original,
// OK and Cancel, the preview, a second dialog, and exceptions caught at
// each callback's edge.
#include <set>

#include "host_fixture.h"
#include "mac_dialog_fixture.h"

namespace {

// The slider id for each parameter row, in record order; each row's text field is its slider id +
// 1.
constexpr SInt32 kSliders[kParameterCount] = {21, 31, 41, 51, 61, 71, 81, 91};

// Takes the values by copy and returns the changed copy; at() throws std::out_of_range for an
// index outside the record.
ParameterValues With(ParameterValues values, int index, double value) {
    values.at(index) = value;
    return values;
}


// The frame's pixels where the preview of a document no larger than the
// preview area is drawn at one pixel per pixel, centred in the area,
// compared with doc.
::testing::AssertionResult ShowsDocument(const qhost::ImageBuffer& frame, const qhost::Document& doc) {
    // With the nib's area of 616 x 444 and a 120 x 90 document, the image starts at top = 44 +
    // (444 - 90) / 2 = 221 and left = 320 + (616 - 120) / 2 = 568; integer division drops the odd
    // half pixel.
    const int areaH = kNibPreview.bottom - kNibPreview.top, areaW = kNibPreview.right - kNibPreview.left;
    const int top = kNibPreview.top + (areaH - doc.height()) / 2, left = kNibPreview.left + (areaW - doc.width()) / 2;
    // A frame too small to hold the centred image fails here rather than letting the loop below
    // read outside the frame.
    if (frame.width < left + doc.width() || frame.height < top + doc.height())
        return ::testing::AssertionFailure() << "the frame is " << frame.width << " x " << frame.height;
    for (int y = 0; y < doc.height(); ++y)
        for (int x = 0; x < doc.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Frame and document rows are both read as three interleaved bytes per pixel, and
                // only those three channels are compared.
                const int shown = frame.row(top + y)[(left + x) * 3 + c];
                const int expected = doc.image.row(y)[x * 3 + c];
                if (shown != expected)
                    return ::testing::AssertionFailure() << "pixel (" << y << ", " << x << ") channel " << c << " shows "
                                                         << shown << ", expected " << expected;
            }
    return ::testing::AssertionSuccess();
}

class DialogSessionTest : public MacDialogTest {
protected:
    // 120 x 90 fits inside the 616 x 444 preview area, so ShowsDocument applies to this document.
    qhost::Document doc = PatternDocument(120, 90, qhost::ColorModel::RGB, 8);
};

TEST_F(DialogSessionTest, OpensWithThePairsFilledInGFormat) {
    struct Pair {
        SInt32 slider;
        SInt32 low, high, position;
        const char* text;
    };
    // Slider positions scale each value by 100, except row 1 (by 10) and rows 5 to 7 (by 10000):
    // 0.2126 sits at 2126. The field shows the value in %g form, so 1 is written "1", not "1.00".
    const Pair pairs[] = {{21, 0, 200, 100, "1"},         {31, 0, 300, 0, "0"},
                          {41, 0, 100, 75, "0.75"},       {51, 0, 300, 100, "1"},
                          {61, 0, 100, 100, "1"},         {71, 100, 10000, 2126, "0.2126"},
                          {81, 100, 10000, 7152, "0.7152"}, {91, 100, 10000, 722, "0.0722"}};
    RunDialog(doc, [&](WindowRef w) {
        EXPECT_EQ(cs::windowName(w), "doUIDialog");
        EXPECT_TRUE(cs::windowVisible(w));
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.slider);
            ControlRef slider = cs::control(w, p.slider);
            EXPECT_EQ(cs::controlMinimum(slider), p.low);
            EXPECT_EQ(cs::controlMaximum(slider), p.high);
            EXPECT_EQ(cs::controlValue(slider), p.position);
            // Every slider must have an action proc, which is what lets a drag update its field
            // while it moves.
            EXPECT_TRUE(cs::controlHasAction(slider));
            EXPECT_EQ(cs::controlText(cs::control(w, p.slider + 1)), p.text);
        }
        // Show Original (901) starts off.
        EXPECT_EQ(cs::controlValue(cs::control(w, 901)), 0);
        // The 120 x 90 preview is drawn centred in control 900; the bands
        // around it are erased in the window's port.
        std::set<std::vector<int>> erased;
        // The rectangles go into a set, so the order and number of erase calls do not matter.
        for (const Rect& r : cs::erasedRects(w)) erased.insert({r.top, r.left, r.bottom, r.right});
        const std::set<std::vector<int>> bands = {
            {44, 320, 221, 936}, {311, 320, 488, 936}, {221, 320, 311, 568}, {221, 688, 311, 936}};
        EXPECT_EQ(erased, bands);
        cs::sendCommand(w, kHICommandCancel);
    });
}

TEST_F(DialogSessionTest, SlidersAndFieldsWriteTheRecordAndOKFiltersWithIt) {
    const qhost::Document original = doc;
    qhost::ImageBuffer afterSlider;
    const qhost::RunOutcome outcome = RunDialog(doc, [&](WindowRef w) {
        // 133 / 100 gives "1.33"; the next line's 155 on row 1 is divided by 10, giving "15.5".
        cs::dragSlider(w, 21, 133);
        EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.33");
        cs::dragSlider(w, 31, 155);
        EXPECT_EQ(cs::controlText(cs::control(w, 32)), "15.5");
        // The frame is copied now, because the later typing redraws the preview.
        afterSlider = *Frame(GetWindowPort(w));
        // The green field: 0.7152 x 10000 falls just below 7152 and is truncated.
        cs::paste(w, 82, "");
        cs::typeKeys(w, 82, "0.7152");
        // The record keeps the typed 0.7152 (row 6 in the values chosen below), not the truncated
        // slider position.
        EXPECT_EQ(cs::controlValue(cs::control(w, 81)), 7151);
        // A value beyond the slider stays as typed in the field; the slider pins.
        cs::paste(w, 22, "");
        cs::typeKeys(w, 22, "5");
        // 5 x 100 = 500 is above the slider's maximum of 200. The field is retyped to 1.5 before
        // OK, so the 5 never reaches the record.
        EXPECT_EQ(cs::controlValue(cs::control(w, 21)), 200);
        EXPECT_EQ(cs::controlText(cs::control(w, 22)), "5");
        cs::paste(w, 22, "");
        cs::typeKeys(w, 22, "1.5");
        EXPECT_EQ(cs::sendCommand(w, kHICommandOK), noErr);
    });
    ASSERT_TRUE(outcome.ok()) << outcome.result;
    // Row 0 ends as the last typed 1.5, row 1 as the dragged 15.5, and row 6 as the typed 0.7152;
    // every other row keeps its default.
    const ParameterValues chosen = With(With(With(DefaultGUI, 0, 1.5), 1, 15.5), 6, 0.7152);
    EXPECT_EQ(RememberedValues(), chosen);
    // The pixels left after OK must equal the engine applied directly with the chosen values.
    EXPECT_TRUE(doc.image.pixels == Filtered(original, chosen, *host).image.pixels);
    // The preview after the slider moves showed the adjusted image.
    EXPECT_TRUE(ShowsDocument(afterSlider, Filtered(original, With(With(DefaultGUI, 0, 1.33), 1, 15.5), *host)));
}

// Typing "x" into an empty field makes the slider 0 at once. A paste of "0.2" leaves slider 41 at
// 75 until the next key; typing "5" then makes the text "0.25", which is 25 on the slider.
TEST_F(DialogSessionTest, LettersGiveZeroAtOnceAndAPasteIsTakenUpAtTheNextKey) {
    RunDialog(doc, [&](WindowRef w) {
        cs::paste(w, 52, "");
        cs::typeKeys(w, 52, "x");
        EXPECT_EQ(cs::controlValue(cs::control(w, 51)), 0);
        // Pasting alone changes nothing; the next key takes up the whole text.
        cs::paste(w, 42, "0.2");
        EXPECT_EQ(cs::controlValue(cs::control(w, 41)), 75);
        cs::typeKeys(w, 42, "5");
        EXPECT_EQ(cs::controlValue(cs::control(w, 41)), 25);
        cs::sendCommand(w, kHICommandOK);
    });
    EXPECT_EQ(RememberedValues(), With(With(DefaultGUI, 3, 0.0), 2, 0.25));
}

TEST_F(DialogSessionTest, ResetAndShowOriginal) {
    const qhost::Document original = doc;
    qhost::ImageBuffer original1, stillOriginal, adjustedAgain, afterReset;
    RunDialog(doc, [&](WindowRef w) {
        const void* port = GetWindowPort(w);
        // The first click turns Show Original on, so the frame taken next shows the unfiltered
        // document.
        cs::click(w, 901);
        original1 = *Frame(port);
        cs::dragSlider(w, 51, 250);  // not drawn while the original is shown
        // Row 3 is now 250 / 100 = 2.5, yet this frame must still show the original.
        stillOriginal = *Frame(port);
        cs::click(w, 901);
        // Turning Show Original off draws the pending adjustment, with row 3 at 2.5.
        adjustedAgain = *Frame(port);
        cs::click(w, 901);
        cs::dragSlider(w, 71, 5000);
        // Reset follows another change (row 5 at 0.5) made while Show Original is on; it must
        // restore every default and also switch 901 off.
        cs::clickCommand(w, Code("Rrst"));
        for (int row = 0; row < kParameterCount; ++row) {
            // Rebuilds each default slider position with the row's scale; the + 0.5 rounds to the
            // nearest integer, so 0.2126 x 10000 gives 2126.
            EXPECT_EQ(cs::controlValue(cs::control(w, kSliders[row])),
                      int(DefaultGUI.at(row) * (row >= 5 ? 10000 : row == 1 ? 10 : 100) + 0.5));
        }
        EXPECT_EQ(cs::controlText(cs::control(w, 72)), "0.2126");
        EXPECT_EQ(cs::controlValue(cs::control(w, 901)), 0);
        afterReset = *Frame(port);
        cs::sendCommand(w, kHICommandOK);
    });
    EXPECT_TRUE(ShowsDocument(original1, original));
    EXPECT_TRUE(ShowsDocument(stillOriginal, original));
    EXPECT_TRUE(ShowsDocument(adjustedAgain, Filtered(original, With(DefaultGUI, 3, 2.5), *host)));
    EXPECT_TRUE(ShowsDocument(afterReset, Filtered(original, DefaultGUI, *host)));
    // After Reset and OK, the registry holds exactly the defaults.
    EXPECT_EQ(RememberedValues(), DefaultGUI);
}

TEST_F(DialogSessionTest, CancelRestoresTheRecordAndTheRegistry) {
    // Values distinct from the defaults, remembered together with a zero view, so the check after
    // Cancel can tell them apart.
    const ParameterValues before = {{1.2, 3.0, 0.5, 1.5, 0.8, 0.3, 0.6, 0.1}};
    Remember(before, View{});
    const qhost::Document original = doc;
    const qhost::RunOutcome outcome = RunDialog(doc, [&](WindowRef w) {
        // The dialog opens with the remembered 1.2, not the default.
        EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.2");
        cs::dragSlider(w, 21, 10);
        cs::clickCommand(w, Code("Rrst"));
        cs::typeKeys(w, 62, "5");
        // The slider drag, Reset and typed key before this Cancel must all be undone.
        EXPECT_EQ(cs::sendCommand(w, kHICommandCancel), noErr);
        // Input after the dialog has ended changes nothing.
        cs::dragSlider(w, 31, 200);
    });
    // After Cancel the run reports -128, the registry holds the values from before, and the
    // document is untouched.
    EXPECT_EQ(outcome.result, -128);
    EXPECT_EQ(RememberedValues(), before);
    EXPECT_TRUE(doc.image.pixels == original.image.pixels);
}

TEST_F(DialogSessionTest, ASecondDialogGetsItsHandlersOnceAgain) {
    size_t windowHandlers = 0;
    // Both dialogs run under the same loaded module and host, so any handler left over from the
    // first dialog would show up in the second.
    for (int run = 0; run < 2; ++run) {
        RunDialog(doc, [&](WindowRef w) {
            // The text field has exactly one handler before Reset refills the fields and still
            // exactly one after.
            EXPECT_EQ(cs::handlerCount(cs::control(w, 22)), 1u);
            cs::clickCommand(w, Code("Rrst"));  // a refill installs nothing
            EXPECT_EQ(cs::handlerCount(cs::control(w, 22)), 1u);
            // The first run's window handler count becomes the baseline that the second run must
            // match.
            if (run == 0) windowHandlers = cs::handlerCount(w);
            EXPECT_EQ(cs::handlerCount(w), windowHandlers);
            cs::paste(w, 22, "");
            cs::typeKeys(w, 22, "0.4");
            // 0.4 x 100 = 40; the next drag to 12 on row 1 reads 12 / 10 = "1.2".
            EXPECT_EQ(cs::controlValue(cs::control(w, 21)), 40);
            cs::dragSlider(w, 31, 12);
            EXPECT_EQ(cs::controlText(cs::control(w, 32)), "1.2");
            cs::sendCommand(w, kHICommandOK);
        });
    }
    EXPECT_EQ(windowHandlers, 3u);  // commands, the window's bounds, the mouse
    // Only the second run's OK values are remembered here.
    EXPECT_EQ(RememberedValues(), With(With(DefaultGUI, 0, 0.4), 1, 1.2));
}

// Memory running out inside a callback: the callback ends there, nothing
// unwinds through the platform's dispatch (the stand-in records any that
// does), the preview stops refreshing as after a host error and the
// controls go on working.
TEST_F(DialogSessionTest, ExceptionsStopAtEachCallbacksEdge) {
    // Each case names the function made to throw on its next call and an action that reaches that
    // function inside a callback.
    struct Case {
        const char* function;
        std::function<void(WindowRef)> act;
    };
    const Case cases[] = {
        {"SetControlData", [](WindowRef w) { cs::dragSlider(w, 21, 150); }},
        {"GetControlData", [](WindowRef w) { cs::typeKeys(w, 22, "1"); }},
        {"SetControl32BitValue", [](WindowRef w) { cs::clickCommand(w, Code("Rrst")); }},
        {"GetControlBounds", [](WindowRef w) { cs::mouseDown(w, cs::globalPoint(w, 100, 400)); }},
        {"SetControlBounds", [](WindowRef w) { cs::userResize(w, 1000, 600); }},
        {"CFStringCreateWithFormat", [](WindowRef w) { cs::clickCommand(w, Code("Save")); }},
        {"AECoerceDesc", [](WindowRef w) {
             // Queues the chooser's reply so that Load gets a path; TearDown fails if a queued
             // answer is never taken.
             cs::ChooserAnswer answer;
             answer.kind = cs::ChooserAnswer::choose;
             answer.path = "/tmp/none.qvz";
             cs::pushChooserAnswer(answer);
             cs::clickCommand(w, Code("Load"));
         }},
    };
    // For each case, the count of draws taken before and after a later slider drag must be equal
    // (the preview no longer refreshes). The field must still read 120 / 100 = "1.2" (the controls
    // still work).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        size_t drawsBefore = 0, drawsAfter = 0;
        RunDialog(doc, [&](WindowRef w) {
            cs::throwOnNextCall(c.function);
            c.act(w);
            drawsBefore = host->display().calls().size();
            cs::dragSlider(w, 21, 120);
            drawsAfter = host->display().calls().size();
            EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.2");
            cs::sendCommand(w, kHICommandCancel);
        });
        EXPECT_EQ(drawsAfter, drawsBefore);
        // Faults are reported for this case, and the reset clears them and the armed throw before
        // the next case runs.
        for (const std::string& fault : cs::faults()) ADD_FAILURE() << fault;
        cs::reset();
    }
}

}  // namespace

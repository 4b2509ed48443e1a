// After any sequence of a user's actions on either build, the record, the
// controls and the preview agree with a fresh computation: each field
// shows the text of its value unless the user typed it, each slider its
// pinned position, and the adjusted preview buffer a fresh rendering of
// the view.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>

#include "dialog/control_table.h"
#include "dialog/dialog_commands.h"
#include "dialog/edit_sliders.h"
#include "dialog/parameter_from_text.h"
#include "dialog/parameter_text.h"
#include "dialog/slider_position.h"
#include "dialog_fixture.h"
#include "persist/settings_file.h"
#include "plugin/parameter_structure.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_display.h"
#include "preview/proxy_interaction.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;

// What the user left in each pair.
struct PairModel {
    // Cleared by a slider drag, a reset or a load. While it is empty, the field is expected to
    // show parameterText of the row's value for the build.
    std::optional<std::string> typed;  // the field's text when the user wrote it
    // This is the expected position after pinning to the row's range, and it must equal the
    // window's slider exactly after every step.
    int32_t slider = 0;
};

// One run of the property: the build whose behaviour is expected, the pattern document's colour
// model, bit depth and size, and the seed that fixes the whole action sequence so a failure can be
// replayed.
struct SessionCase {
    PlatformBuild build;
    ColorModel model;
    int depth;
    int32_t width, height;
    unsigned seed;
};

// Lets gtest print a case in failure messages as readable text instead of a byte dump.
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << (c.build == platformMac ? "macOS" : "Windows") << ", " << c.width << " x " << c.height << " at "
        << c.depth << " bits, seed " << c.seed;
}

// Field inputs that probe parsing: empty text, comma decimals, doubled or spaced signs,
// out-of-range and overflowing numbers, trailing garbage and bare punctuation. Each build turns
// them into a value by its own rule in the typing case below.
const char* const kTexts[] = {"",    "1,5", "-2",     "--2", "- 1.5", "1.05", "0.7152", "5",  "abc",
                              "0.3", "12",  "1e300",  ".",   "0,25",  "300",  "-0",     "7e", " 2 "};

// The dialog fixture supplies InDialog, MakeWindow, Open and Close, and the parameter interface
// supplies the SessionCase.
class DialogSessionProperty : public DialogSession, public testing::WithParamInterface<SessionCase> {};

TEST_P(DialogSessionProperty, RecordControlsAndPreviewAgreeWithAFreshComputation) {
    const SessionCase& c = GetParam();
    const PlatformBuild build = c.build;
    const bool mac = build == platformMac;
    // Used only to compare preview buffers: Grey has one plane and RGB has three.
    const int planes = c.model == ColorModel::Grey ? 1 : 3;
    qhost::Document doc = PatternDocument(c.width, c.height, c.model, c.depth);
    // The seed in the file name keeps the cases from sharing a settings file.
    const std::string settings = testing::TempDir() + "dialog_property_" + std::to_string(c.seed) + ".qvz";
    {
        // Written before the dialog opens so that a load has a known file to read. The structure
        // holds pointers to these locals, so they must outlive writeParamsToFile, hence the inner
        // scope.
        ParameterValues fileValues = {{0.8, 3.5, 0.6, 1.3, 0.4, 0.25, 0.65, 0.1}};
        Boolean flag = 0;
        parameterStructure params;
        for (double& v : fileValues) params.doubleParams.push_back(&v);
        params.byteParams.push_back(&flag);
        ASSERT_TRUE(writeParamsToFile(params, settings.c_str()));
    }
    // Every random choice below draws from this one generator in a fixed order, so a seed replays
    // the same session on a given standard library.
    std::mt19937 rng(c.seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    InDialog(doc, build, [&] {
        // The zoom level is set before Open, so the window opens at it.
        pData.zoomLevel = pick(0, 2);
        auto w = MakeWindow(build);
        Open(*w);
        PairModel pairs[kParameterCount];
        // The model starts from whatever the record holds once the dialog is open.
        ParameterValues values = gParams->values;
        // Models the dialog rewriting every control from the record: no typed text, and each
        // slider at the rounded position of its value.
        auto refilled = [&] {
            for (int row = 0; row < kParameterCount; ++row) {
                pairs[row].typed.reset();
                pairs[row].slider = roundedSliderPosition(gParams->values.at(row), SldrScaleGUI.at(row),
                                                          SldrLowGUI.at(row), SldrHighGUI.at(row));
            }
        };
        refilled();
        auto somewhere = [&] {
            // A point in or around control 900, in the coordinates the
            // build's pointer events carry.
            const VRect a = w->previewArea();
            VPoint p{pick(a.top - 20, a.bottom + 20), pick(a.left - 20, a.right + 20)};
            // Mac points are shifted by the window's screen origin, while Windows points stay in
            // window coordinates.
            return mac ? VPoint{p.v + w->screenOrigin().v, p.h + w->screenOrigin().h} : p;
        };
        VPoint pointer = somewhere();

        // Stops at the first failed assertion so that the trace names the first bad step.
        for (int step = 0; step < 70 && !HasFailure(); ++step) {
            std::string what;
            const int row = pick(0, kParameterCount - 1);
            const int16_t slider = SldrGUI.at(row), field = EditGUI.at(row);
            // Fourteen outcomes weight the actions: slider drags take two, typing takes three and
            // every other action takes one.
            switch (pick(0, 13)) {
                case 0:
                case 1: {
                    // Reaches up to 50 past each end of the range so that pinning is exercised.
                    const int32_t to = pick(SldrLowGUI.at(row) - 50, SldrHighGUI.at(row) + 50);
                    what = "drag slider " + std::to_string(slider) + " to " + std::to_string(to);
                    w->dragSlider(slider, to);
                    // The expected value is the pinned position divided by the row's scale; for
                    // example, position 150 at scale 100 gives 1.5.
                    const int32_t pos = pinSliderPosition(to, SldrLowGUI.at(row), SldrHighGUI.at(row));
                    values.at(row) = double(pos) / SldrScaleGUI.at(row);
                    // A drag discards any typed text, so the field is expected to show the
                    // formatted value again.
                    pairs[row] = PairModel{std::nullopt, pos};
                    break;
                }
                case 2:
                case 3:
                case 4: {
                    std::string text = kTexts[pick(0, int(sizeof kTexts / sizeof *kTexts) - 1)];
                    // One time in three, a single character is appended to the field's current
                    // text instead, like a keystroke after existing content.
                    if (pick(0, 2) == 0) text = (w->texts[field]) + "0123456789.,- x"[pick(0, 14)];
                    what = "type \"" + text + "\" into " + std::to_string(field);
                    w->typeText(field, text);
                    // The builds parse differently: Mac uses macTextToDouble, and Windows uses
                    // FetchDoubleOrDefault with the row's range and default.
                    double value = mac ? macTextToDouble(text) : 0.0;
                    if (!mac)
                        FetchDoubleOrDefault(text, value, SldrLowGUI.at(row), SldrHighGUI.at(row), DefaultGUI.at(row));
                    values.at(row) = value;
                    pairs[row].typed = text;
                    // Mac truncates the value to a slider position and Windows rounds it. Either
                    // way the field keeps the raw typed text.
                    pairs[row].slider =
                        mac ? truncatedSliderPosition(value, SldrScaleGUI.at(row), SldrLowGUI.at(row), SldrHighGUI.at(row))
                            : roundedSliderPosition(value, SldrScaleGUI.at(row), SldrLowGUI.at(row), SldrHighGUI.at(row));
                    break;
                }
                case 5:
                    what = "reset";
                    w->click(kResetButton);
                    // A reset is expected to restore the defaults and refill every control.
                    values = DefaultGUI;
                    refilled();
                    break;
                case 6: {
                    const bool cancelled = pick(0, 1) == 0;
                    what = cancelled ? "load, chooser cancelled" : "load a file";
                    w->settingsPath = cancelled ? nullptr : settings.c_str();
                    w->click(kLoadSettingsButton);
                    // The values are read back from the record after the click, whether the file
                    // was read or the chooser was cancelled. In both cases every control is
                    // expected to be refilled.
                    values = gParams->values;
                    refilled();
                    break;
                }
                case 7:
                    what = "show original";
                    w->click(proxyShowOriginal);
                    break;
                case 8: {
                    // Mac deltas are small counts; Windows deltas are multiples of 120 shifted by
                    // up to 60, so partial notches occur.
                    const int32_t delta = mac ? pick(-3, 3) : pick(-3, 3) * 120 + pick(-60, 60);
                    what = "wheel " + std::to_string(delta);
                    // Both builds get the wheel point in screen coordinates: somewhere already
                    // adds the origin on Mac, so only Windows adds it here. On Windows the two
                    // coordinates come from separate draws.
                    w->wheel(mac ? somewhere() : VPoint{somewhere().v + w->screenOrigin().v,
                                                         somewhere().h + w->screenOrigin().h},
                             delta);
                    break;
                }
                case 9:
                    pointer = somewhere();
                    what = "press";
                    w->press(pointer);
                    break;
                case 10: {
                    // One drag in five jumps up to 3000 pixels, far outside the preview.
                    const int32_t reach = pick(0, 4) == 0 ? 3000 : 40;
                    pointer = VPoint{pointer.v + pick(-reach, reach), pointer.h + pick(-reach, reach)};
                    what = "drag";
                    w->drag(pointer);
                    // A release is sent only sometimes, so later presses and drags can arrive in
                    // the middle of a drag.
                    if (pick(0, 3) == 0) {
                        what += ", release";
                        w->release(pointer);
                    }
                    break;
                }
                case 11: {
                    const ProxySize size{pick(300, 1400), pick(200, 1100)};
                    what = "resize " + std::to_string(size.width) + "x" + std::to_string(size.height);
                    w->resize(size, pick(1, 8));
                    break;
                }
                case 12:
                    if (mac) {
                        what = "paste into " + std::to_string(field);
                        w->paste(field, "0.9");
                        // The model keeps the row's value and slider unchanged, so the paste is
                        // expected to change only the field text.
                        pairs[row].typed = "0.9";
                    } else {
                        what = "sliders repainted, Entire image";
                        w->repaintSliders();
                        w->click(kEntireImageCheckBox);
                    }
                    break;
                case 13:
                    what = mac ? "zoom command" : "pointer left the window";
                    if (mac)
                        processDialogCommandMac(*w, pick(0, 1) ? kCommandZoomIn : kCommandZoomOut);
                    else
                        winProxyDragEnds();
                    break;
            }
            // Placed after the action so that every assertion below names this step and what was
            // done.
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            // The record: what the user set, as the engine's derivation
            // leaves it once a refresh has run.
            if (gParams->values != values && gParams->values == ClampedByEngine(values)) values = gParams->values;
            ASSERT_EQ(gParams->values, values);
            for (int r = 0; r < kParameterCount; ++r) {
                const std::string text = pairs[r].typed ? *pairs[r].typed : parameterText(values.at(r), build);
                ASSERT_EQ(w->texts[EditGUI.at(r)], text) << "field of row " << r;
                ASSERT_EQ(w->sliders[SldrGUI.at(r)].position, pairs[r].slider) << "slider of row " << r;
            }
            // Every action must leave the slider, text and preview-update guards enabled again.
            ASSERT_TRUE(sliderEventsEnabled && textEventsEnabled && allowProxyUpdate);
            // The preview: a fresh rendering of the view.
            const VRect a = w->previewArea();
            ASSERT_EQ(pData.allotedWidth, a.right - a.left);
            ASSERT_EQ(pData.allotedHeight, a.bottom - a.top);
            // The original preview must equal a fresh rendering of the document. The adjusted
            // buffer is checked only while the original is not being shown.
            const std::vector<uint8_t> unadjusted = ExpectedUnadjusted(doc);
            ASSERT_EQ(BufferBytes(pData.origBuffer, planes), unadjusted);
            if (!showOriginalMode) {
                ASSERT_EQ(BufferBytes(pData.modBuffer, planes),
                          ExpectedAdjusted(unadjusted, planes, size_t(pData.planeSize), values));
            }
            // The show-original control must mirror the global mode.
            ASSERT_EQ(showOriginalMode, w->showOriginalValue() != 0);
        }
        w->click(kCancelButton);
        Close(*w);
    });
    // A failed assertion inside the lambda leaves only the lambda, so this removal still runs
    // after a failed step.
    std::remove(settings.c_str());
}

// The cases come in pairs of one Mac and one Windows build that share a document's model, depth
// and size, so both builds meet the same documents.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DialogSessionProperty,
    testing::Values(SessionCase{platformMac, ColorModel::RGB, 8, 1400, 1000, 1},
                    SessionCase{platformWindows, ColorModel::RGB, 8, 1400, 1000, 2},
                    SessionCase{platformMac, ColorModel::Grey, 16, 900, 1300, 3},
                    SessionCase{platformWindows, ColorModel::Grey, 16, 900, 1300, 4},
                    SessionCase{platformMac, ColorModel::RGB, 32, 1000, 700, 5},
                    SessionCase{platformWindows, ColorModel::RGB, 32, 1000, 700, 6},
                    SessionCase{platformWindows, ColorModel::RGB, 8, 500, 400, 7},
                    SessionCase{platformMac, ColorModel::RGB, 8, 500, 400, 8}),
    [](const testing::TestParamInfo<SessionCase>& info) {
        const SessionCase& c = info.param;
        // Produces names such as Mac_RGB8_seed1. The seed keeps each name unique.
        return std::string(c.build == platformMac ? "Mac" : "Windows") +
               (c.model == ColorModel::Grey ? "_Grey" : "_RGB") + std::to_string(c.depth) + "_seed" +
               std::to_string(c.seed);
    });

}  // namespace

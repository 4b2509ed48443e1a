// The eight pairs in a session on each build: filling, dragging, typing,
// the Windows guards against feedback, and a second dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dialog/control_table.h"
#include "dialog/dialog_commands.h"
#include "dialog/edit_sliders.h"
#include "dialog/parameter_text.h"
#include "dialog_fixture.h"
#include "plugin/plugin_globals.h"

namespace {

using qhost::ColorModel;

class Pairs : public DialogSession, public testing::WithParamInterface<PlatformBuild> {
protected:
    qhost::Document doc = PatternDocument(300, 240, ColorModel::RGB, 8);
    PlatformBuild build() const { return GetParam(); }
};

std::string BuildName(const testing::TestParamInfo<PlatformBuild>& info) {
    return info.param == platformMac ? "Mac" : "Windows";
}

TEST_P(Pairs, OpeningFillsEveryPairFromTheRecordInTheBuildsOrder) {
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        const char* macTexts[] = {"1", "0", "0.75", "1", "1", "0.2126", "0.7152", "0.0722"};
        const char* winTexts[] = {"1.0", "0.0", "0.75", "1.0", "1.0", "0.2126", "0.7152", "0.0722"};
        const int32_t positions[] = {100, 0, 75, 100, 100, 2126, 7152, 722};
        for (int row = 0; row < kParameterCount; ++row) {
            const FakeDialogWindow::Slider& s = w->sliders[SldrGUI.at(row)];
            EXPECT_EQ(s.low, SldrLowGUI.at(row));
            EXPECT_EQ(s.high, SldrHighGUI.at(row));
            EXPECT_EQ(s.position, positions[row]);
            EXPECT_EQ(w->texts[EditGUI.at(row)], build() == platformMac ? macTexts[row] : winTexts[row]);
        }
        EXPECT_EQ(gParams->values, DefaultGUI);  // the fill's own notifications changed nothing
        // The order of one pair's calls.
        auto at = [&](const std::string& call) {
            return std::find(w->calls.begin(), w->calls.end(), call) - w->calls.begin();
        };
        if (build() == platformMac) {
            EXPECT_LT(at("range 21 0..200"), at("slider 21 100"));
            EXPECT_LT(at("slider 21 100"), at("text 22 1"));
            EXPECT_LT(at("text 22 1"), at("install handlers 0"));
            EXPECT_EQ(w->pairHandlersInstalled, 8);
            EXPECT_FALSE(handlersNotInstalledYet);
        } else {
            EXPECT_LT(at("text 22 1.0"), at("range 21 0..200"));
            EXPECT_LT(at("range 21 0..200"), at("slider 21 100"));
            EXPECT_EQ(lastSliderPos[6], 7152);
            EXPECT_EQ(w->pairHandlersInstalled, 0);
            EXPECT_FALSE(w->checks[kEntireImageCheckBox]);
            EXPECT_FALSE(w->visible[kEntireImageCheckBox]);
        }
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_P(Pairs, AValueOutsideItsRangeOrBeyondAnyRangeIsShownPinnedAndStaysInTheRecord) {
    const double kInf = std::numeric_limits<double>::infinity();
    InDialog(doc, build(), [&] {
        gParams->values[kSaturation] = 5.0;
        gParams->values[kBrightness] = 1e300;
        gParams->values[kContrast] = -kInf;
        gParams->values[kLuminanceComp] = std::numeric_limits<double>::quiet_NaN();
        gParams->values[kBLumaCoef] = -1e300;
        const ParameterValues opened = gParams->values;
        auto w = MakeWindow(build());
        Open(*w);
        w->repaintSliders();
        EXPECT_EQ(w->texts[52], build() == platformMac ? "5" : "5.0");
        EXPECT_EQ(w->sliders[51].position, 300);
        EXPECT_EQ(w->sliders[21].position, 200);
        EXPECT_EQ(w->sliders[31].position, 0);
        EXPECT_EQ(w->sliders[61].position, 0);
        EXPECT_EQ(w->sliders[91].position, 100);
        EXPECT_EQ(w->texts[32], "-inf");
        EXPECT_NE(w->texts[62].find("nan"), std::string::npos);
        EXPECT_EQ(w->texts[22], parameterText(1e300, build()));
        // The fill shows the values and leaves them to the refresh, whose
        // engine derivation brings them into the engine's ranges.
        const ParameterValues expected = ClampedByEngine(opened);
        for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(gParams->values[i], expected[i]) << i;
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_P(Pairs, DraggingASliderStoresPositionOverScaleAndShowsIt) {
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        w->clearCalls();
        w->dragSlider(21, 133);
        EXPECT_EQ(gParams->values[kBrightness], 1.33);
        EXPECT_EQ(w->texts[22], "1.33");
        w->dragSlider(31, 155);
        EXPECT_EQ(gParams->values[kContrast], 15.5);
        EXPECT_EQ(w->texts[32], "15.5");
        w->dragSlider(81, 7151);
        EXPECT_EQ(gParams->values[kGLumaCoef], 0.7151);
        // Every change refreshes the preview: macOS draws at once, Windows
        // invalidates the preview without erasing.
        if (build() == platformMac)
            EXPECT_EQ(w->count("end drawing"), 3u);
        else
            EXPECT_EQ(w->count("invalidate " + RectText(w->previewArea())), 3u);
        // Windows: showing the value did not come back as typed text.
        EXPECT_EQ(w->sliders[21].position, 133);
        w->click(kCancelButton);
        Close(*w);
    });
}

struct TypedCase {
    int row;
    const char* text;
    double macValue;
    int32_t macPosition;
    double winValue;
    int32_t winPosition;
};

TEST_P(Pairs, TypingStoresTheNumberAsTypedAndMovesOnlyTheSlider) {
    const TypedCase cases[] = {
        {kGLumaCoef, "0.7152", 0.7152, 7151, 0.7152, 7152},
        {kBrightness, "5", 5.0, 200, 5.0, 200},
        {kSaturation, "", 0.0, 0, 1.0, 100},
        {kBrightness, "1,5", 1.0, 100, 1.5, 150},
        {kBrightness, "-2", -2.0, 0, -2.0, 0},
        {kBrightness, "--2", 0.0, 0, 2.0, 200},
        {kBrightness, "- 1.5", 0.0, 0, -1.5, 0},
        {kBrightness, "1.05", 1.05, 105, 1.05, 105},
        {kContrast, "abc", 0.0, 0, 0.0, 0},
        {kBrightAdjust, "0.333", 0.333, 33, 0.333, 33},
    };
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        for (const TypedCase& c : cases) {
            SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " \"" + c.text + "\"");
            const int16_t field = EditGUI.at(c.row), slider = SldrGUI.at(c.row);
            w->clearCalls();
            w->typeText(field, c.text);
            w->repaintSliders();
            const bool mac = build() == platformMac;
            // The typed value as the refresh's engine derivation leaves it.
            const double typed = mac ? c.macValue : c.winValue;
            EXPECT_DOUBLE_EQ(gParams->values.at(c.row), ClampedByEngine(With(DefaultGUI, c.row, typed)).at(c.row));
            EXPECT_EQ(w->sliders[slider].position, mac ? c.macPosition : c.winPosition);
            EXPECT_EQ(w->texts[field], c.text);
            EXPECT_EQ(w->count("text "), 0u) << "the field was rewritten";
        }
        // With the original shown nothing derives the engine state, so the
        // record holds the typed value itself.
        w->click(proxyShowOriginal);
        w->typeText(22, "5");
        EXPECT_EQ(gParams->values[kBrightness], 5.0);
        EXPECT_EQ(w->sliders[21].position, 200);
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_P(Pairs, KeysOneAtATimeEachUpdateTheRecordAndMacTakesUpAPasteAtTheNextKey) {
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        w->typeText(22, "");
        w->typeKeys(22, "1.2");
        EXPECT_DOUBLE_EQ(gParams->values[kBrightness], 1.2);
        EXPECT_EQ(w->sliders[21].position, 120);
        if (build() == platformMac) {
            w->paste(22, "0.5");
            EXPECT_DOUBLE_EQ(gParams->values[kBrightness], 1.2);
            w->typeKeys(22, "7");
            EXPECT_DOUBLE_EQ(gParams->values[kBrightness], 0.57);
            // A key the field itself did not take ends there, with its status.
            w->texts[22] = "1.9";
            EXPECT_EQ(handleGT(*w, kBrightness, -9874), -9874);
            EXPECT_DOUBLE_EQ(gParams->values[kBrightness], 0.57);
            EXPECT_EQ(w->sliders[21].position, 56);  // 0.57 x 100 falls just below 57
        }
        w->click(kCancelButton);
        Close(*w);
    });
}

// On Windows each half of a pair hears the program's change of the other
// half at once; the guards and lastSliderPos keep it from answering.
class WindowsPairs : public DialogSession {};

TEST_F(WindowsPairs, NeitherHalfAnswersTheOthersChange) {
    qhost::Document doc = PatternDocument(200, 160, ColorModel::RGB, 8);
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        Open(*w);
        const std::string refresh = "invalidate " + RectText(w->previewArea());
        // A drag rewrites the field, whose change notification is not read
        // back: the slider is not set and the preview refreshed once.
        w->clearCalls();
        w->dragSlider(41, 33);
        EXPECT_EQ(gParams->values[kBrightAdjust], 0.33);
        EXPECT_EQ(w->texts[42], "0.33");
        EXPECT_EQ(w->count("slider "), 0u);
        EXPECT_EQ(w->count(refresh), 1u);
        // Typing moves the slider, whose notifications (now and at every
        // later repaint) do not overwrite the typed value with 1.23.
        w->clearCalls();
        w->typeText(22, "1.234");
        w->repaintSliders();
        EXPECT_EQ(gParams->values[kBrightness], 1.234);
        EXPECT_EQ(w->sliders[21].position, 123);
        EXPECT_EQ(w->texts[22], "1.234");
        EXPECT_EQ(w->count("text "), 0u);
        EXPECT_EQ(w->count(refresh), 1u);
        EXPECT_TRUE(sliderEventsEnabled);
        EXPECT_TRUE(textEventsEnabled);
        // A field's other notifications are ignored.
        w->texts[22] = "0.5";
        processDialogCommandWin(*w, 22, 0x100);
        EXPECT_EQ(gParams->values[kBrightness], 1.234);
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_P(Pairs, ASecondDialogInTheSameLoadedModuleWorksAgain) {
    for (int dialog = 0; dialog < 2; ++dialog) {
        SCOPED_TRACE("dialog " + std::to_string(dialog + 1));
        InDialog(
            doc, build(),
            [&] {
                auto w = MakeWindow(build());
                Open(*w);
                EXPECT_EQ(w->pairHandlersInstalled, build() == platformMac ? 8 : 0);
                w->dragSlider(51, 150 + dialog);
                EXPECT_EQ(gParams->values[kSaturation], (150 + dialog) / 100.0);
                w->typeText(62, "0.5");
                EXPECT_EQ(gParams->values[kLuminanceComp], 0.5);
                w->click(kOKButton);
                Close(*w);
            },
            dialog > 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Pairs, testing::Values(platformMac, platformWindows), BuildName);

}  // namespace

// The dialog's commands on each build: the macOS command table, the
// Windows WM_COMMAND and WM_NOTIFY handling, Reset, Save and Load
// Settings, the Entire image switch, the bitmap rule, the dialog's states,
// and Cancel leaving the record to the caller's restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialog/control_table.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_guard.h"
#include "dialog/dialog_lifecycle.h"
#include "dialog/dialog_state.h"
#include "dialog/edit_sliders.h"
#include "dialog/parameter_text.h"
#include "dialog/slider_position.h"
#include "dialog_fixture.h"
#include "persist/settings_file.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_structure.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_display.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_interaction.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;

// Eight values for the settings files the load and cancel tests write, in record order. Brightness
// 1.4 differs from the default 1.0, so a load that took effect shows in the record.
const ParameterValues kFileValues = {{1.4, 7.5, 0.5, 1.8, 0.25, 0.3, 0.6, 0.1}};

// A file of the running test's own: CTest runs the builds' variants of a
// test side by side.
std::string SettingsPath(const std::string& name) {
    // current_test_info is only non-null while a test runs, so this helper works only from inside
    // a test body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised names contain slashes, for example suite "Builds/Commands" and test "…/Mac".
    // These become underscores so that the result is a single file name.
    std::string test = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : test)
        if (c == '/') c = '_';
    // TempDir ends in a path separator, so the file name is simply appended.
    return testing::TempDir() + "dialog_" + test + "_" + name + ".qvz";
}

// A settings file holding values (and the flag 1).
void WriteSettings(const std::string& path, ParameterValues values) {
    // The flag is the structure's one byte parameter. Together with the eight doubles it gives the
    // layout loadParamsFromFile expects in the Save test.
    Boolean flag = 1;
    parameterStructure params;
    // The structure holds pointers into the local copy of values. That copy lives until the write
    // below has finished.
    for (double& v : values) params.doubleParams.push_back(&v);
    params.byteParams.push_back(&flag);
    // ASSERT in a void helper returns only from the helper, so a failed write is reported but the
    // calling test goes on.
    ASSERT_TRUE(writeParamsToFile(params, path.c_str()));
}

// The controls show the record: each field the text of its value, each
// slider the value's position when the pair is filled.
void ExpectControlsShowTheRecord(FakeDialogWindow& w) {
    // Fields are matched through EditGUI and sliders through SldrGUI. Sliders are compared with
    // the rounded position, the rule the conversions tests give for refills.
    for (int row = 0; row < kParameterCount; ++row) {
        const double value = gParams->values.at(row);
        EXPECT_EQ(w.texts[EditGUI.at(row)], parameterText(value, w.build())) << "row " << row;
        EXPECT_EQ(w.sliders[SldrGUI.at(row)].position,
                  roundedSliderPosition(value, SldrScaleGUI.at(row), SldrLowGUI.at(row), SldrHighGUI.at(row)))
            << "row " << row;
    }
}

// Each TEST_P of this fixture runs once per build, through the instantiation below. GetParam
// supplies the build.
class Commands : public DialogSession, public testing::WithParamInterface<PlatformBuild> {
protected:
    // A 1200 by 900, 8-bit RGB pattern document.
    qhost::Document doc = PatternDocument(1200, 900, ColorModel::RGB, 8);
    PlatformBuild build() const { return GetParam(); }
};

// Appends "/Mac" or "/Windows" to each test's name. SettingsPath turns that slash into an
// underscore.
std::string BuildName(const testing::TestParamInfo<PlatformBuild>& info) {
    return info.param == platformMac ? "Mac" : "Windows";
}

TEST_P(Commands, ResetRestoresTheDefaultsTheControlsAndTheAdjustedPreviewButNotTheView) {
    InDialog(doc, build(), [&] {
        // Zoom and Entire image are set away from their starting values before opening. That way
        // the test can show Reset clears Entire image but leaves the zoom alone.
        pData.zoomLevel = 1;
        gParams->entireImage = 1;
        auto w = MakeWindow(build());
        Open(*w);
        w->dragSlider(21, 150);
        // "2,5" uses a comma as the decimal mark.
        w->typeText(52, "2,5");
        w->typeText(72, "0.5");
        // On macOS the press is in screen coordinates, so the window's screen origin is added;
        // VPoint takes v before h. On Windows it is a client point. The following drag moves the
        // view, and the assertion below checks this by requiring a nonzero horizontal offset.
        w->press(build() == platformMac ? VPoint{w->screenOrigin().v + 200, w->screenOrigin().h + 500}
                                        : VPoint{200, 450});
        w->drag(build() == platformMac ? VPoint{w->screenOrigin().v + 190, w->screenOrigin().h + 520}
                                       : VPoint{190, 470});
        w->click(proxyShowOriginal);
        ASSERT_TRUE(showOriginalMode);
        const zoomSettings view = getZoomSettings();
        ASSERT_NE(view.offsetH, 0);
        // Clearing the log makes the counts below cover only what Reset did.
        w->clearCalls();

        w->click(kResetButton);
        EXPECT_EQ(gParams->values, DefaultGUI);
        EXPECT_EQ(gParams->entireImage, 0);
        ExpectControlsShowTheRecord(*w);
        EXPECT_EQ(w->showOriginalValue(), 0);
        EXPECT_FALSE(showOriginalMode);
        // The preview's three planes must equal the document adjusted with the default values.
        // This shows Reset also recomputed the preview.
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), DefaultGUI));
        const zoomSettings after = getZoomSettings();
        EXPECT_EQ(after.zoomLevel, view.zoomLevel);
        EXPECT_EQ(after.offsetH, view.offsetH);
        EXPECT_EQ(after.offsetV, view.offsetV);
        EXPECT_EQ(after.focalPoint.h, view.focalPoint.h);
        // On Windows, Reset must clear the checkbox, re-allow updates and invalidate exactly the
        // preview area once. On macOS it must redraw once without installing handlers again.
        if (build() == platformWindows) {
            EXPECT_FALSE(w->checks[kEntireImageCheckBox]);
            EXPECT_TRUE(allowProxyUpdate);
            EXPECT_EQ(w->count("invalidate " + RectText(w->previewArea())), 1u);
        } else {
            EXPECT_EQ(w->count("install handlers"), 0u);
            EXPECT_EQ(w->count("end drawing"), 1u);
        }
        // Each session ends with Cancel and Close, so the dialog state is closed again before
        // InDialog returns.
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_P(Commands, LoadRefreshesThePreviewAndThePairsWhetherOrNotAFileWasLoaded) {
    const std::string path = SettingsPath("load");
    WriteSettings(path, kFileValues);
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        // Slider 31 and field 22 are changed so that the cancelled load has something to refill.
        w->dragSlider(31, 40);
        w->typeText(22, "1.5");  // typed text: the refill shows the record's text
        const ParameterValues before = gParams->values;

        w->clearCalls();
        // A null path stands for a chooser the user cancelled. The test expects the values
        // unchanged, yet all eight fields rewritten and one preview refresh.
        w->settingsPath = nullptr;  // the chooser is cancelled
        w->click(kLoadSettingsButton);
        EXPECT_EQ(gParams->values, before);
        EXPECT_EQ(w->count("load chooser"), 1u);
        EXPECT_EQ(w->count("text "), 8u);
        // Field 22 now shows the record's text for 1.5 in the build's format, no longer the text
        // as typed.
        EXPECT_EQ(w->texts[22], parameterText(1.5, build()));
        ExpectControlsShowTheRecord(*w);
        EXPECT_EQ(w->count(build() == platformMac ? "end drawing" : "invalidate"), 1u);

        w->settingsPath = path.c_str();
        // Entire image is set to 1 before the real load, and the test expects it still to be 1
        // afterwards.
        gParams->entireImage = 1;
        w->click(kLoadSettingsButton);
        EXPECT_EQ(gParams->values, kFileValues);
        EXPECT_EQ(gParams->entireImage, 1);  // the file's flag is never read
        ExpectControlsShowTheRecord(*w);
        // The preview is recomputed from the loaded values.
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3),
                  ExpectedAdjusted(ExpectedUnadjusted(doc), 3, size_t(pData.planeSize), kFileValues));
        EXPECT_TRUE(allowProxyUpdate);
        w->click(kCancelButton);
        Close(*w);
    });
    std::remove(path.c_str());
}

TEST_P(Commands, SaveChangesNeitherTheRecordNorTheControls) {
    const std::string path = SettingsPath("save");
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        w->dragSlider(61, 30);
        w->typeText(82, "0.45");
        const ParameterValues values = gParams->values;
        const auto texts = w->texts;
        const auto sliders = w->sliders;
        w->clearCalls();
        w->settingsPath = path.c_str();
        w->click(kSaveSettingsButton);
        // The save chooser must be the only call, so neither controls nor preview are touched.
        EXPECT_EQ(w->calls, std::vector<std::string>{"save chooser"});
        EXPECT_EQ(gParams->values, values);
        EXPECT_EQ(w->texts, texts);
        // Sliders are compared by position only.
        for (const auto& s : sliders) EXPECT_EQ(w->sliders[s.first].position, s.second.position);
        // What was saved loads back as the record.
        ParameterValues loaded{};
        Boolean flag = 0;
        parameterStructure view;
        for (double& v : loaded) view.doubleParams.push_back(&v);
        view.byteParams.push_back(&flag);
        EXPECT_TRUE(loadParamsFromFile(view, path.c_str()));
        EXPECT_EQ(loaded, values);
        w->click(kCancelButton);
        Close(*w);
    });
    std::remove(path.c_str());
}

TEST_P(Commands, OKAndCancelEndTheDialogAndSetItsAnswer) {
    // ok is 0 (Cancel) in the first pass and 1 (OK) in the second.
    for (int ok = 0; ok < 2; ++ok) {
        InDialog(doc, build(), [&] {
            auto w = MakeWindow(build());
            EXPECT_EQ(dialogState, dialogClosed);
            if (build() == platformMac) {
                // macOS opens in two steps: the state is dialogInitialising between openDialogMac
                // and dialogShownMac, and only then dialogOpen.
                openDialogMac(*w);
                EXPECT_EQ(dialogState, dialogInitialising);
                dialogShownMac(*w);
            } else {
                initDialogWin(*w);
            }
            EXPECT_EQ(dialogState, dialogOpen);
            EXPECT_EQ(shallDoFilter, 0);
            w->clearCalls();
            const int32_t answer = build() == platformMac
                                       ? processDialogCommandMac(*w, ok ? kHICommandOK : kHICommandCancel)
                                       : processDialogCommandWin(*w, ok ? kOKButton : kCancelButton, 0);
            // The macOS handler returns 0 for OK and Cancel, while the Windows handler returns 1.
            EXPECT_EQ(answer, build() == platformMac ? 0 : 1);
            // endedWith is 1 after OK and 2 after Cancel. Only OK sets shallDoFilter.
            EXPECT_EQ(w->endedWith, ok ? 1 : 2);
            EXPECT_EQ(shallDoFilter, ok ? 1 : 0);
            EXPECT_EQ(dialogState, dialogClosed);
            // Windows frees the preview before the dialog box ends; macOS
            // after the window is disposed of.
            EXPECT_EQ(pData.modBuffer == nullptr, build() == platformWindows);
            Close(*w);
            // Once Close has run, both preview buffers are freed on both builds.
            EXPECT_EQ(pData.modBuffer, nullptr);
            EXPECT_EQ(pData.origBuffer, nullptr);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Commands, testing::Values(platformMac, platformWindows), BuildName);

class MacCommands : public DialogSession {};

TEST_F(MacCommands, EveryCommandButOKAndCancelIsLeftToTheSystemAfterItsAction) {
    qhost::Document doc = PatternDocument(1200, 900, ColorModel::RGB, 8);
    InDialog(doc, platformMac, [&] {
        auto w = MakeWindow(platformMac);
        Open(*w);
        struct Case {
            uint32_t command;
            const char* firstCall;
        };
        // Reset's first call writes field 22, which holds brightness, as "1": 1.0 in the macOS %g
        // format. On Windows the same value reads "1.0". The two unknown codes must leave no calls
        // at all.
        const Case cases[] = {{kCommandReset, "text 22 1"},    {kCommandSave, "save chooser"},
                              {kCommandLoad, "load chooser"},  {kCommandShowOriginal, "begin drawing"},
                              {kCommandZoomIn, "begin drawing"}, {kCommandZoomOut, "begin drawing"},
                              {FourCC("abcd"), nullptr},         {FourCC("clos"), nullptr}};
        for (const Case& c : cases) {
            w->clearCalls();
            // Every command, even a known one, returns eventNotHandledErr so that the system also
            // sees it.
            EXPECT_EQ(processDialogCommandMac(*w, c.command), eventNotHandledErr);
            if (c.firstCall == nullptr) {
                EXPECT_TRUE(w->calls.empty());
            } else {
                EXPECT_GE(w->count(c.firstCall), 1u);
            }
        }
        // None of these commands ended the dialog.
        EXPECT_EQ(w->endedWith, 0);
        processDialogCommandMac(*w, kHICommandCancel);
        Close(*w);
    });
}

class WindowsCommands : public DialogSession {
protected:
    // A smaller 600 by 500 document is enough for the Windows-only tests.
    qhost::Document doc = PatternDocument(600, 500, ColorModel::RGB, 8);
};

TEST_F(WindowsCommands, OKCancelEntireImageAndResetActOnlyOnAClick) {
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        Open(*w);
        w->dragSlider(21, 150);
        struct Case {
            int32_t id, code;
            const char* call;  // what acting shows in the record of calls
            bool acts;
        };
        // OK, Cancel, Entire image and Reset act only on notification code 0. Save, Load and Show
        // original also act on code 5. Id 999 does nothing, and every case still returns 1.
        const Case cases[] = {
            {kOKButton, 1, "end dialog", false},           {kCancelButton, 0x300, "end dialog", false},
            {kEntireImageCheckBox, 5, "check 11", false}, {kResetButton, 1, "text 22", false},
            {kSaveSettingsButton, 5, "save chooser", true}, {kLoadSettingsButton, 5, "load chooser", true},
            {proxyShowOriginal, 5, "invalidate", true},     {kEntireImageCheckBox, 0, "check 11 1", true},
            {kResetButton, 0, "text 22 1.0", true},         {999, 0, "", false},
        };
        for (const Case& c : cases) {
            w->clearCalls();
            EXPECT_EQ(processDialogCommandWin(*w, c.id, c.code), 1) << c.id;
            if (c.acts) {
                EXPECT_GE(w->count(c.call), 1u) << c.id << " code " << c.code;
            } else {
                EXPECT_TRUE(w->calls.empty()) << c.id << " code " << c.code;
            }
        }
        // A notification from slider 21 returns 1, while one from field 22 or from the proxy
        // control returns 0.
        EXPECT_EQ(processDialogNotifyWin(*w, 21), 1);
        EXPECT_EQ(processDialogNotifyWin(*w, 22), 0);
        EXPECT_EQ(processDialogNotifyWin(*w, kDProxyControlID), 0);
        EXPECT_EQ(w->endedWith, 0);
        processDialogCommandWin(*w, kCancelButton, 0);
        EXPECT_EQ(w->endedWith, 2);
        Close(*w);
    });
}

TEST_F(WindowsCommands, EntireImageTurnsZeroIntoOneAndAnyOtherValueIntoZero) {
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        Open(*w);
        // Pairs of the flag before and after one click: only 0 becomes 1, so a stray 2 or 255 is
        // cleared rather than kept.
        const Boolean cases[][2] = {{0, 1}, {1, 0}, {2, 0}, {255, 0}};
        for (const auto& c : cases) {
            gParams->entireImage = c[0];
            w->clearCalls();
            w->click(kEntireImageCheckBox);
            EXPECT_EQ(gParams->entireImage, c[1]) << int(c[0]);
            EXPECT_EQ(w->checks[kEntireImageCheckBox], c[1] != 0);
            // Each click invalidates the preview area exactly once.
            EXPECT_EQ(w->count("invalidate " + RectText(w->previewArea())), 1u);
        }
        // The test expects the checkbox hidden, even though its command still toggles the flag.
        EXPECT_FALSE(w->visible[kEntireImageCheckBox]);
        w->click(kCancelButton);
        Close(*w);
    });
}

TEST_F(WindowsCommands, TheBitmapShowsOnlyWithTheExactButtonFaceColour) {
    const struct {
        FaceColour face;
        bool shown;
    } cases[] = {{{236, 233, 216}, true},  {{236, 233, 217}, false}, {{235, 233, 216}, false},
                 {{236, 232, 216}, false}, {{212, 208, 200}, false}, {{0, 0, 0}, false}};
    for (const auto& c : cases) EXPECT_EQ(bitmapShownFor(c.face), c.shown);

    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        // The face colour is set before Open, so the rule already applies when the dialog opens.
        w->face = FaceColour{212, 208, 200};
        Open(*w);
        EXPECT_FALSE(w->visible[kBitmapControl]);
        w->face = FaceColour{236, 233, 216};  // the system colours changed
        // After the face colour changes, applyBitmapRule must be called again for the bitmap to
        // appear.
        applyBitmapRule(*w);
        EXPECT_TRUE(w->visible[kBitmapControl]);
        w->click(kCancelButton);
        Close(*w);
    });
}

// Cancel leaves the record as the dialog left it; the caller restores the
// values from before the dialog, so the next run starts from them.
TEST_P(Commands, CancelAfterMovesResetAndLoadLeavesTheRunsValuesAsTheyWere) {
    const std::string path = SettingsPath("cancel");
    WriteSettings(path, kFileValues);
    ParameterValues chosen{};
    InDialog(doc, build(), [&] {
        auto w = MakeWindow(build());
        Open(*w);
        // Slider 21, brightness, at position 160 gives 1.6, which the assertion after the run
        // checks. Only Windows clicks Entire image, so only there the next run must see it set.
        w->dragSlider(21, 160);
        w->typeText(92, "0.2");
        if (build() == platformWindows) w->click(kEntireImageCheckBox);
        chosen = gParams->values;
        w->click(kOKButton);
        Close(*w);
    });
    ASSERT_EQ(chosen[kBrightness], 1.6);
    // keepState is true, so the second session keeps the process state of the first, as a second
    // run in one process would.
    InDialog(
        doc, build(),
        [&] {
            auto w = MakeWindow(build());
            Open(*w);
            // The second dialog opens with the values the first one chose with OK.
            EXPECT_EQ(gParams->values, chosen);
            w->dragSlider(31, 250);
            w->click(kResetButton);
            w->settingsPath = path.c_str();
            w->click(kLoadSettingsButton);
            w->typeText(52, "2");
            w->click(kCancelButton);
            Close(*w);
            EXPECT_EQ(w->endedWith, 2);
        },
        true);
    Boolean entireImage = 0;
    // After the moves, Reset, Load and typing, Cancel must leave the next run starting from the
    // first run's choice.
    EXPECT_EQ(ValuesTheNextRunStartsWith(doc, &entireImage), chosen);
    EXPECT_EQ(entireImage, build() == platformWindows ? 1 : 0);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// A failure inside an operation stops at the platform's edge: the preview
// stops refreshing as after a host error and the controls still work.
class Guard : public DialogSession {};

TEST_F(Guard, AnExceptionStopsAtTheEdgeAndOnlyTheRefreshingEnds) {
    qhost::Document doc = PatternDocument(400, 300, ColorModel::RGB, 8);
    InDialog(doc, platformWindows, [&] {
        auto w = MakeWindow(platformWindows);
        // Open runs under the guard, and gResult must still be noErr afterwards.
        guardedDialogCall([&] { Open(*w); });
        ASSERT_EQ(*gResult, noErr);
        // The guard returns its first argument, 7, when the body throws. The thrown four-character
        // code leaves gResult at errPlugInHostInsufficient.
        EXPECT_EQ(guardedDialogCall(7, [&]() -> int { throw uint32_t(FourCC("S!Nf")); }), 7);
        EXPECT_EQ(*gResult, errPlugInHostInsufficient);
        // A snapshot of the preview as it was when the error stopped refreshing.
        const std::vector<uint8_t> shown = BufferBytes(pData.modBuffer, 3);
        w->clearCalls();
        // Controls still work: the drag updates the value and field 22 ("1.7" from position 170).
        // But the preview bytes stay as they were and nothing is invalidated.
        EXPECT_EQ(guardedDialogCall(0, [&] { return processDialogNotifyWin(*w, 21); }), 1);
        w->dragSlider(21, 170);
        EXPECT_EQ(gParams->values[kBrightness], 1.7);
        EXPECT_EQ(w->texts[22], "1.7");
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3), shown);
        EXPECT_EQ(w->count("invalidate"), 0u);
        // The first error is the one kept.
        guardedDialogCall([] { throw std::bad_alloc(); });
        EXPECT_EQ(*gResult, errPlugInHostInsufficient);
        *gResult = noErr;
        guardedDialogCall([] { throw std::bad_alloc(); });
        EXPECT_EQ(*gResult, memFullErr);
        *gResult = noErr;
        w->click(kCancelButton);
        Close(*w);
    });
}

}  // namespace

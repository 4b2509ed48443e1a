/*
 * Runs dialog sessions for the dialog tests. InDialog resets the module-wide dialog state unless
 * asked to keep it, then hangs the test body on the fake dialog's whileOpen hook and lets the host
 * run the document, so the body runs while the dialog is shown. Inside a body, MakeWindow builds a
 * fake window with the build's layout, and Open and Close take it through that build's own open
 * and close calls. ValuesTheNextRunStartsWith runs the host once more and cancels, to read the
 * record a new run starts from. ClampedByEngine reports what the engine's parameter calculation
 * makes of a set of values.
 */
#include "dialog_fixture.h"

#include "dialog/dialog_lifecycle.h"
#include "dialog/dialog_state.h"
#include "dialog/edit_sliders.h"
#include "engine/internal_params.h"
#include "fake_dialog.h"
#include "hostutil/property_suite_holder.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_display.h"
#include "preview/proxy_interaction.h"

// Every global the dialog code keeps between calls goes back to its first-open value here, so one
// test's session cannot leak into the next. Preview updates start disallowed on Windows and
// allowed on macOS.
void ResetDialogProcessState(PlatformBuild build) {
    pData = proxyData{};
    showOriginalMode = false;
    allowProxyUpdate = build != platformWindows;
    lastClickHitProxyArea = false;
    lastMousePos = VPoint{0, 0};
    handlersNotInstalledYet = true;
    lastSliderPos.fill(0);
    sliderEventsEnabled = true;
    textEventsEnabled = true;
    dialogState = dialogClosed;
    shallDoFilter = 0;
}

// With keepState set, the previous session's process state stays, as when the dialog opens twice
// in one process. The Cancel test relies on this for its second run.
void DialogSession::InDialog(qhost::Document& doc, PlatformBuild build, const std::function<void()>& body,
                             bool keepState) {
    if (!keepState) ResetDialogProcessState(build);
    // A script whose play setting asks for the dialog, which adds nothing
    // to the remembered values.
    host->SetScript(qhost::Descriptor{}, plugInDialogDisplay);
    bool ran = false;
    // The fake dialog runs this hook while the host shows the dialog. The answer it gives the host
    // follows shallDoFilter, so the host sees OK only if the body's commands set that flag.
    TheFakeDialog().whileOpen = [&] {
        body();
        TheFakeDialog().answerOK = shallDoFilter != 0;
        // What unloading the module would give back.
        ReleaseSuiteHolders();
        // Set last, so it stays false if the hook never ran or the body threw before finishing.
        ran = true;
    };
    host->Run(doc);
    // Cleared because the hook captures this frame's references; a later run that called it would
    // use them after they are gone.
    TheFakeDialog().whileOpen = nullptr;
    EXPECT_TRUE(ran) << "the dialog did not open";
}

// macOS windows use the nib's preview and content rectangles and Windows windows the dialog
// template's. Both share the host's platform context.
std::unique_ptr<FakeDialogWindow> DialogSession::MakeWindow(PlatformBuild build, ProxySize screen) {
    if (build == platformMac)
        return std::make_unique<FakeDialogWindow>(build, kMacNibPreview, kMacNibContent, screen,
                                                  host->platformContext());
    return std::make_unique<FakeDialogWindow>(build, kWinTemplatePreview, kWinTemplateWindow, screen,
                                              host->platformContext());
}

void DialogSession::Open(FakeDialogWindow& window) {
    if (window.build() == platformMac) {
        openDialogMac(window);
        dialogShownMac(window);
    } else {
        initDialogWin(window);
    }
}

// macOS closes through closeDialogMac and Windows through dialogEnded, the same split Open makes.
void DialogSession::Close(FakeDialogWindow& window) {
    if (window.build() == platformMac)
        closeDialogMac();
    else
        dialogEnded();
}

// The fake dialog answers Cancel, so this run changes nothing. The hook only copies the record as
// the dialog opens it, which is the state the next real run would start from.
ParameterValues DialogSession::ValuesTheNextRunStartsWith(qhost::Document& doc, Boolean* entireImage) {
    ParameterValues seen{};
    host->SetScript(qhost::Descriptor{}, plugInDialogDisplay);
    TheFakeDialog().answerOK = false;
    TheFakeDialog().whileOpen = [&] {
        seen = gParams->values;
        if (entireImage != nullptr) *entireImage = gParams->entireImage;
    };
    host->Run(doc);
    TheFakeDialog().whileOpen = nullptr;
    return seen;
}

// Takes its argument by value, so the caller's array is left as it was.
ParameterValues With(ParameterValues values, int index, double value) {
    values.at(index) = value;
    return values;
}

// Swaps the values into the live record, lets calcInternalFilterParams adjust them and reads the
// result. It then restores the record and recalculates, so the engine's internal parameters again
// match the restored values.
ParameterValues ClampedByEngine(const ParameterValues& values) {
    const ParameterValues saved = gParams->values;
    gParams->values = values;
    calcInternalFilterParams();
    const ParameterValues clamped = gParams->values;
    gParams->values = saved;
    calcInternalFilterParams();
    return clamped;
}

// Sessions with the dialog's shared logic: the plug-in runs in the
// substitute host, its dialog is played by a FakeDialogWindow of either
// build, and the test body acts as the user.
#pragma once

#include <functional>
#include <memory>

#include "fake_window.h"
#include "host_fixture.h"
#include "plugin/parameter_record.h"

// The window geometry of the sessions. macOS: the nib's content area and
// control 900 in it; Windows: the dialog template's outer size and item
// 900 in client coordinates.
constexpr ProxySize kMacNibContent = {600, 400};
constexpr VRect kMacNibPreview = {40, 300, 380, 580};
constexpr ProxySize kWinTemplateWindow = {679, 483};
constexpr VRect kWinTemplatePreview = {63, 322, 419, 640};
constexpr ProxySize kScreen = {1280, 1024};

// The dialog's process state as a freshly loaded module of the build has
// it (the preview state included).
void ResetDialogProcessState(PlatformBuild build);

class DialogSession : public PluginHostTest {
protected:
    // Runs body while the plug-in's dialog is open in Start on doc, with
    // the records locked; the dialog's answer (shallDoFilter) becomes the
    // answer of the host's dialog. The process state is reset first
    // unless keepState (a later dialog in the same loaded module).
    void InDialog(qhost::Document& doc, PlatformBuild build, const std::function<void()>& body,
                  bool keepState = false);

    // A window of the build with the sessions' geometry.
    std::unique_ptr<FakeDialogWindow> MakeWindow(PlatformBuild build, ProxySize screen = kScreen);
    // Opens the dialog on the window as the build's platform layer does
    // (macOS: set-up, fill, show; Windows: WM_INITDIALOG).
    void Open(FakeDialogWindow& window);
    // The end of the dialog after OK or Cancel (macOS: after disposal).
    void Close(FakeDialogWindow& window);

    // Parameter values a Start left in the record, read by a later run's
    // dialog (the registry's values: an empty script asks for the dialog).
    ParameterValues ValuesTheNextRunStartsWith(qhost::Document& doc, Boolean* entireImage = nullptr);
};

// The record's values with one replaced.
ParameterValues With(ParameterValues values, int index, double value);

// What the engine's derivation, which every refresh of the preview runs,
// leaves of values in the record: it brings them into its own ranges.
ParameterValues ClampedByEngine(const ParameterValues& values);

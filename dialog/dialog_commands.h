// The dialog's buttons: the macOS command table and the Windows
// WM_COMMAND and WM_NOTIFY handling, with Reset, Load Settings refreshing
// the dialog, the Entire image switch and the bitmap rule.
#pragma once

#include <cstdint>

#include "../plugin/host_types.h"
#include "dialog_platform.h"

// macOS command ids (the platform's OK and Cancel, then ours).
constexpr uint32_t kHICommandOK = FourCC("ok  ");
constexpr uint32_t kHICommandCancel = FourCC("not!");
constexpr uint32_t kCommandReset = FourCC("Rrst");
constexpr uint32_t kCommandSave = FourCC("Save");
constexpr uint32_t kCommandLoad = FourCC("Load");
constexpr uint32_t kCommandShowOriginal = FourCC("Orig");
constexpr uint32_t kCommandZoomIn = FourCC("Zmin");
constexpr uint32_t kCommandZoomOut = FourCC("Zmot");

// The macOS event status that lets the platform's standard handling go on.
constexpr int32_t eventNotHandledErr = -9874;

// macOS: a command-process event of the dialog window. OK and Cancel end
// the modal loop (0, handled); Reset, Save, Load, Show Original and the
// zoom commands act and answer eventNotHandledErr, as does any other
// command.
int32_t processDialogCommandMac(DialogWindow& window, uint32_t command);

// Windows: WM_COMMAND with the control id and notification code; answers
// 1. OK, Cancel, Entire image and Reset act only on code 0 (a click, a
// menu or an accelerator); Save, Load and Show Original on any code; the
// eight fields as winFieldNotification.
int32_t processDialogCommandWin(DialogWindow& window, int32_t id, int32_t code);
// Windows: WM_NOTIFY from control id; 1 for the eight sliders
// (winSliderNotification), 0 for any other.
int32_t processDialogNotifyWin(DialogWindow& window, int32_t id);

// Reset on the window's build: the defaults, the pairs refilled, Show
// Original off and unchecked, the preview refreshed with recompute. The
// level, the offsets and the focal point stay.
void resetDialog(DialogWindow& window);
// Load Settings on the window's build: the chooser and the load, then the
// preview refreshed and the pairs refilled whether or not a file was
// loaded.
void loadSettingsIntoDialog(DialogWindow& window);
// Windows: entireImage 0 becomes 1, any other value 0; the check box
// follows and the preview is refreshed.
void toggleEntireImage(DialogWindow& window);

// Windows: the bitmap is shown only with the button face colour red 236,
// green 233, blue 216.
bool bitmapShownFor(FaceColour face);
void applyBitmapRule(DialogWindow& window);

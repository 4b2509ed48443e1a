// Save Settings and Load Settings on the macOS build: the Navigation
// Services choosers and what their callback does with the user's choice.
#pragma once

#include "../../plugin/parameter_structure.h"
#include "carbon_api.h"

// What the choosers carry to their callback: the view of the record and
// where the chooser's reference is kept (copied on each call).
struct ourSaveDialogUserData {
    parameterStructure params;
    NavDialogRef* dialog;
};

// Run the save or open chooser modally; failures are shown to the user.
void saveSettings(const parameterStructure& params);
void loadSettings(const parameterStructure& params);

void myNavigationEventCallback(NavEventCallbackMessage selector, NavCBRecPtr callbackRecord, void* userData);
OSStatus handleSave(NavReplyRecord* reply, const ourSaveDialogUserData& userData);
OSStatus handleLoad(NavReplyRecord* reply, const ourSaveDialogUserData& userData);

/*
 * Routes the dialog's button commands from both builds into shared actions on the parameter record
 * and the preview. Each platform handler drops input unless dialogTakesInput, then dispatches by
 * command or control id. Reset and Load both end by refilling the eight pairs through refillPairs.
 * gParams is the shared record that Reset, Load and the Entire image toggle change before the
 * preview is refreshed.
 */
#include "dialog_commands.h"

#include "../plugin/parameter_structure.h"
#include "../plugin/plugin_globals.h"
#include "../plugin/record_operations.h"
#include "../preview/proxy_interaction.h"
#include "control_table.h"
#include "dialog_lifecycle.h"
#include "dialog_state.h"
#include "edit_sliders.h"

namespace {

// Windows refills with proxy updates held off, so the notifications that setting its controls
// raises are ignored; the macOS build fills the pairs directly.
void refillPairs(DialogWindow& window) {
    if (window.build() == platformWindows)
        refillEditSlidersWin(window);
    else
        initAllEditSliders(window);
}

}  // namespace

void resetDialog(DialogWindow& window) {
    // The record is reset before the pairs are refilled, so the controls show the defaults and not
    // the old values.
    InitParameters();
    refillPairs(window);
    proxyHandleReset(window);
    UpdateProxyItem(window, true);
}

void loadSettingsIntoDialog(DialogWindow& window) {
    window.loadSettings(makeParamStructure());
    UpdateProxyItem(window, true);
    refillPairs(window);
}

void toggleEntireImage(DialogWindow& window) {
    gParams->entireImage = gParams->entireImage == 0 ? 1 : 0;
    window.setCheckBox(kEntireImageCheckBox, gParams->entireImage != 0);
    UpdateProxyItem(window, true);
}

bool bitmapShownFor(FaceColour face) { return face.red == 236 && face.green == 233 && face.blue == 216; }

void applyBitmapRule(DialogWindow& window) {
    window.showControl(kBitmapControl, bitmapShownFor(window.buttonFaceColour()));
}

int32_t processDialogCommandMac(DialogWindow& window, uint32_t command) {
    // Input that arrives while the dialog is initialising or closed is passed on to the platform
    // unhandled.
    if (!dialogTakesInput()) return eventNotHandledErr;
    switch (command) {
        case kHICommandOK:
        case kHICommandCancel:
            endDialogWith(window, command == kHICommandOK);
            return 0;
        case kCommandReset:
            resetDialog(window);
            break;
        case kCommandSave:
            window.saveSettings(makeParamStructure());
            break;
        case kCommandLoad:
            loadSettingsIntoDialog(window);
            break;
        case kCommandShowOriginal:
            processOrigClick(window);
            break;
        case kCommandZoomIn:
            changeUpdateRelativeZoomLevelMac(-1, window);
            break;
        case kCommandZoomOut:
            changeUpdateRelativeZoomLevelMac(+1, window);
            break;
        default:
            break;
    }
    return eventNotHandledErr;
}

int32_t processDialogCommandWin(DialogWindow& window, int32_t id, int32_t code) {
    // A field id is consumed by winFieldNotification even when the dialog is not open; other ids
    // answer 1 without acting until it is.
    if (winFieldNotification(window, id, code) || !dialogTakesInput()) return 1;
    const bool click = code == 0;
    switch (id) {
        case kOKButton:
        case kCancelButton:
            if (click) endDialogWith(window, id == kOKButton);
            break;
        case kEntireImageCheckBox:
            if (click) toggleEntireImage(window);
            break;
        case kResetButton:
            if (click) resetDialog(window);
            break;
        case kSaveSettingsButton:
            window.saveSettings(makeParamStructure());
            break;
        case kLoadSettingsButton:
            loadSettingsIntoDialog(window);
            break;
        case proxyShowOriginal:
            processOrigClick(window);
            break;
        default:
            break;
    }
    return 1;
}

int32_t processDialogNotifyWin(DialogWindow& window, int32_t id) {
    return winSliderNotification(window, id) ? 1 : 0;
}

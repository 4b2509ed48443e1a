/*
 * Moves dialogState from initialising to open to closed on both builds, and sets shallDoFilter:
 * cleared on opening, set by endDialogWith from OK or Cancel.
 */
#include "dialog_lifecycle.h"

#include "../preview/proxy_display.h"
#include "../preview/proxy_interaction.h"
#include "control_table.h"
#include "dialog_commands.h"
#include "dialog_state.h"
#include "edit_sliders.h"

void openDialogMac(DialogWindow& window) {
    shallDoFilter = 0;
    dialogState = dialogInitialising;
    initZoomableProxy(window);
    handlersNotInstalledYet = true;
    initAllEditSliders(window);
}

void dialogShownMac(DialogWindow& window) {
    dialogState = dialogOpen;
    UpdateProxyItem(window, true);
}

bool closeDialogMac() {
    dialogEnded();
    return shallDoFilter != 0;
}

int32_t initDialogWin(DialogWindow& window) {
    shallDoFilter = 0;
    dialogState = dialogInitialising;
    winSetUpProxy(window);
    // Refreshes are held off while the pairs are filled, since on Windows setting a field or
    // slider notifies the dialog at once.
    allowProxyUpdate = false;
    initAllEditSliders(window);
    winPlaceWindow(window);
    window.focusOK();
    allowProxyUpdate = true;
    dialogState = dialogOpen;
    UpdateProxyItem(window, true);
    window.showControl(kEntireImageCheckBox, false);
    applyBitmapRule(window);
    return 0;
}

void endDialogWith(DialogWindow& window, bool ok) {
    shallDoFilter = ok ? 1 : 0;
    dialogState = dialogClosed;
    // Windows frees the preview before the dialog box ends; macOS frees it later, in
    // closeDialogMac through dialogEnded.
    if (window.build() == platformWindows) tearDownProxy();
    window.endDialog(ok ? 1 : 2);
}

void dialogEnded() {
    tearDownProxy();
    dialogState = dialogClosed;
}

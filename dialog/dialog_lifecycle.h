// Opening and closing the dialog: the steps both builds share around the
// platform's own window creation, modal loop and disposal.
#pragma once

#include "dialog_platform.h"

// macOS DoUI, once the window exists and its command handler is
// installed: the answer set to false, the preview set up with the
// window's sizing and mouse handling, the pairs filled with their
// handlers installed.
void openDialogMac(DialogWindow& window);
// macOS, right after the window is shown: the dialog is open and the
// preview shows the adjusted image.
void dialogShownMac(DialogWindow& window);
// macOS, after the window is disposed of: the preview's buffers and
// tables freed; answers shallDoFilter.
bool closeDialogMac();

// Windows WM_INITDIALOG: preview and window geometry set up, the pairs
// and the Entire image box filled with refreshes held back, the window
// sized and centred, the focus on OK, the preview refreshed, the Entire
// image box hidden and the bitmap rule applied. Answers 0: the focus
// stays on OK.
int32_t initDialogWin(DialogWindow& window);

// OK (true) or Cancel (false) on either build: the answer set, the dialog
// closed (Windows also frees the preview here, before the dialog box
// ends) and the platform told to end the dialog.
void endDialogWith(DialogWindow& window, bool ok);

// However a dialog ended (also without OK or Cancel, e.g. destroyed by the
// system): the preview's buffers and tables are freed and the dialog is
// closed. Safe to call more than once.
void dialogEnded();

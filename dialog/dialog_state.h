// The state of the one dialog a process shows at a time.
#pragma once

#include "../plugin/host_types.h"

// Initialising: resources made, preview set up, pairs filled, no user
// input yet. Open: the modal loop runs and every control edits the record
// at once. Closed: OK or Cancel pressed (and before the first dialog).
enum DialogState { dialogClosed, dialogInitialising, dialogOpen };

extern DialogState dialogState;

// The dialog's answer: false when it opens, true after OK, false after
// Cancel.
extern Boolean shallDoFilter;

// The user's input is acted on only while the dialog is open; anything a
// platform still delivers after OK or Cancel is ignored.
bool dialogTakesInput();

/*
 * Holds the process-wide dialog state and answer; before any dialog they are closed and 0.
 */
#include "dialog_state.h"

DialogState dialogState = dialogClosed;
Boolean shallDoFilter = 0;

bool dialogTakesInput() { return dialogState == dialogOpen; }

/*
 * Maps a stopped exception to memFullErr or errPlugInHostInsufficient as the dialog's failure.
 */
#include "callback_failure.h"

#include "../dialog_guard.h"

void noteCallbackFailure(bool outOfMemory) noexcept {
    noteDialogFailure(outOfMemory ? memFullErr : errPlugInHostInsufficient);
}

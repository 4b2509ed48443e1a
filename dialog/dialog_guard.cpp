#include "dialog_guard.h"

#include "../plugin/plugin_globals.h"

// Records a dialog failure only when the result slot exists and still holds noErr, so the first
// error is kept.
void noteDialogFailure(OSErr code) noexcept {
    if (gResult != nullptr && *gResult == noErr) *gResult = code;
}

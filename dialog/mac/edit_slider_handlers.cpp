// The eight pairs' Carbon callbacks: a slider's live tracking and a
// field's keystrokes, each handed to the shared pair logic with its row.
#include "../edit_sliders.h"
#include "callback_edge.h"
#include "carbon_dialog_window.h"
#include "mac_handlers.h"

namespace {

// The dialog is looked up again on every tracking step, so a slider tracked while its dialog is
// not current does nothing. An exception ends only this step.
void sliderMoved(ControlRef slider, int row) {
    atCallbackEdge([&] {
        CarbonDialogWindow* dialog = dialogOfControl(slider);
        if (dialog != nullptr) handleGS(*dialog, row);
    });
}

// The field applies the key first (the next handler); the pair then takes
// the field's whole text, so text pasted without a key is taken up here.
OSStatus textTyped(EventHandlerCallRef callRef, EventRef event, void* field, int row) {
    return statusAtCallbackEdge(eventInternalErr, [&]() -> OSStatus {
        // When no dialog is current, the field's own status goes back unchanged. Otherwise
        // handleGT decides the answer, given that status. An exception answers eventInternalErr.
        const OSStatus next = CallNextEventHandler(callRef, event);
        CarbonDialogWindow* dialog = dialogOfControl(static_cast<ControlRef>(field));
        if (dialog == nullptr) return next;
        return handleGT(*dialog, row, next);
    });
}

// Entry i must call row i, because installEditSliderHandlers picks a row's callback by index.
const ControlActionProcPtr kSliderActions[kParameterCount] = {handleGS01, handleGS02, handleGS03, handleGS04,
                                                               handleGS05, handleGS06, handleGS07, handleGS08};
const EventHandlerProcPtr kTextHandlers[kParameterCount] = {handleGT01, handleGT02, handleGT03, handleGT04,
                                                            handleGT05, handleGT06, handleGT07, handleGT08};

}  // namespace

// An action proc carries no user data, so each row has its own function with the row fixed:
// handleGS01 is row 0 and handleGS08 is row 7.
void handleGS01(ControlRef slider, ControlPartCode) { sliderMoved(slider, 0); }
void handleGS02(ControlRef slider, ControlPartCode) { sliderMoved(slider, 1); }
void handleGS03(ControlRef slider, ControlPartCode) { sliderMoved(slider, 2); }
void handleGS04(ControlRef slider, ControlPartCode) { sliderMoved(slider, 3); }
void handleGS05(ControlRef slider, ControlPartCode) { sliderMoved(slider, 4); }
void handleGS06(ControlRef slider, ControlPartCode) { sliderMoved(slider, 5); }
void handleGS07(ControlRef slider, ControlPartCode) { sliderMoved(slider, 6); }
void handleGS08(ControlRef slider, ControlPartCode) { sliderMoved(slider, 7); }

// The user data is the field itself, as installed below. The row therefore comes from the
// function, and the dialog from the field's owning window.
OSStatus handleGT01(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 0); }
OSStatus handleGT02(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 1); }
OSStatus handleGT03(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 2); }
OSStatus handleGT04(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 3); }
OSStatus handleGT05(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 4); }
OSStatus handleGT06(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 5); }
OSStatus handleGT07(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 6); }
OSStatus handleGT08(EventHandlerCallRef c, EventRef e, void* field) { return textTyped(c, e, field, 7); }

void installEditSliderHandlers(ControlRef slider, ControlRef field, int row) {
    // A row outside 0 to 7 installs nothing, so neither table is ever indexed out of range.
    if (row < 0 || row >= kParameterCount) return;
    if (slider != nullptr) SetControlAction(slider, NewControlActionUPP(kSliderActions[row]));
    if (field != nullptr) {
        // Only Unicode-for-key text-input events reach the field handler, and the field is passed
        // as its own user data.
        static const EventTypeSpec textEvents[] = {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};
        InstallControlEventHandler(field, NewEventHandlerUPP(kTextHandlers[row]), GetEventTypeCount(textEvents),
                                   textEvents, field, nullptr);
    }
}

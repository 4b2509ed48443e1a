// The parameter dialog of the macOS build: the window "doUIDialog" of the
// nib ZendleGUI in the bundle "Quillantrix2", run application-modal.
#include "../DoUI.h"
#include "../dialog_lifecycle.h"
#include "callback_edge.h"
#include "carbon_dialog_window.h"
#include "dialog_command_bridge.h"
#include "mac_handlers.h"
#include "mac_resources.h"

namespace {

// Disposes of the dialog window and ends the dialog however DoUI is left.
class OpenDialogWindow {
public:
    explicit OpenDialogWindow(WindowRef window) : window_(window) {}
    // Runs when DoUI is left early, for example by an exception after the window was made; close()
    // sets window_ to null, so a normal exit disposes of the window only once.
    ~OpenDialogWindow() {
        if (window_ != nullptr) {
            DisposeWindow(window_);
            dialogEnded();
        }
    }
    OpenDialogWindow(const OpenDialogWindow&) = delete;
    OpenDialogWindow& operator=(const OpenDialogWindow&) = delete;

    // The window disposed of: the dialog's answer.
    bool close() {
        DisposeWindow(window_);
        window_ = nullptr;
        // closeDialogMac also frees the preview and closes the dialog, so this path needs no
        // dialogEnded from the destructor.
        return closeDialogMac();
    }

private:
    WindowRef window_;
};

}  // namespace

OSStatus WindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    return statusAtCallbackEdge(eventInternalErr, [&]() -> OSStatus {
        // Only command-process events are acted on; any other event, or a command that cannot be
        // read, is passed on with eventNotHandledErr.
        if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
            return eventNotHandledErr;
        HICommand command;
        if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                              &command) != noErr)
            return eventNotHandledErr;
        // userData is the window given when the handler was installed; if there is no dialog for
        // it, the event is passed on.
        CarbonDialogWindow* dialog = dialogOfWindow(static_cast<WindowRef>(userData));
        if (dialog == nullptr) return eventNotHandledErr;
        return runDialogCommand(*dialog, command.commandID);
    });
}

bool DoUI() {
    WindowRef window = createWindowFromOurNib(CFSTR("doUIDialog"));
    if (window == nullptr) {
        DebugStr(kCantGetNibRefMessage);
        return false;
    }
    // From here on, leaving DoUI by any path disposes of the window and ends the dialog.
    OpenDialogWindow open(window);
    // The command handler is installed before openDialogMac, which expects the window to exist
    // with its command handler in place.
    static const EventTypeSpec commandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallWindowEventHandler(window, NewEventHandlerUPP(WindowEventHandler), GetEventTypeCount(commandEvents),
                              commandEvents, window, nullptr);

    CarbonDialogWindow dialog(window);
    CurrentCarbonDialog current(dialog);
    openDialogMac(dialog);
    ShowWindow(window);
    // Follows ShowWindow: the dialog turns open for input only now, and the preview is drawn with
    // the adjusted image.
    dialogShownMac(dialog);
    RunAppModalLoopForWindow(window);
    // Reached when the modal loop quits after OK or Cancel; the answer is shallDoFilter.
    return open.close();
}

// The About box of the macOS build: the window "About" of the nib, with
// the product's name and version and its web address, until it is closed.
#include "../../plugin/plugin_handlers.h"
#include "../../resources/plugin_identity.h"
#include "callback_edge.h"
#include "mac_controls.h"
#include "mac_handlers.h"
#include "mac_resources.h"

// Ends the About box's modal loop only on kHICommandClose; any other event or command, or one
// whose command cannot be read, is passed on.
OSStatus AboutWindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    return statusAtCallbackEdge(eventInternalErr, [&]() -> OSStatus {
        HICommand command;
        if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess ||
            GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                              &command) != noErr ||
            command.commandID != kHICommandClose)
            return eventNotHandledErr;
        // userData is the About window given at installation; quitting its loop lets DoAbout
        // return and dispose of it.
        QuitAppModalLoopForWindow(static_cast<WindowRef>(userData));
        return noErr;
    });
}

void DoAbout() {
    WindowRef window = createWindowFromOurNib(CFSTR("About"));
    // Without the nib window the About box is skipped silently, where DoUI reports the failure.
    if (window == nullptr) return;
    // The disposer disposes of the window however DoAbout is left after the window is created,
    // including by an exception.
    struct Disposer {
        WindowRef window;
        ~Disposer() { DisposeWindow(window); }
    } disposer{window};
    setControlText(findControl(window, textCID01), QUILLANTRIX_ABOUT_TEXT);
    setControlText(findControl(window, textCID02), "");
    setControlText(findControl(window, textCID03), QUILLANTRIX_WEB_ADDRESS);
    static const EventTypeSpec commandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallWindowEventHandler(window, NewEventHandlerUPP(AboutWindowEventHandler), GetEventTypeCount(commandEvents),
                              commandEvents, window, nullptr);
    ShowWindow(window);
    // Blocks until the close command quits the loop.
    RunAppModalLoopForWindow(window);
}

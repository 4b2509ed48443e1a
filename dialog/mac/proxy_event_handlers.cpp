// The preview's Carbon events on the dialog window: the window's bounds
// changing (the 948 x 500 minimum) and changed, and the mouse pressing,
// dragging and turning its wheel over the preview.
#include "../../preview/proxy_interaction.h"
#include "callback_edge.h"
#include "carbon_dialog_window.h"
#include "carbon_geometry.h"
#include "mac_handlers.h"

namespace {

// The proposed bounds are read and handed to the shared logic, which may correct them. Only when
// it reports a change are the corrected bounds written back and noErr answered, so the window
// takes them. Otherwise, or when the bounds cannot be read, eventNotHandledErr leaves Carbon's own
// handling in place.
OSStatus boundsChanging(EventRef event) {
    Rect proposed;
    if (GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof proposed, nullptr,
                          &proposed) != noErr)
        return eventNotHandledErr;
    VRect bounds = toVRect(proposed);
    if (!macProxyBoundsChanging(bounds)) return eventNotHandledErr;
    // Converting back clamps each edge to Carbon's 16-bit range.
    const Rect corrected = toRect(bounds);
    SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, sizeof corrected, &corrected);
    return noErr;
}

// Acts only on a change of size; a move alone, or an event without attributes, answers
// eventNotHandledErr.
OSStatus boundsChanged(EventRef event, CarbonDialogWindow& dialog) {
    UInt32 attributes = 0;
    Rect previous, current;
    if (GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof attributes, nullptr, &attributes) !=
            noErr ||
        (attributes & kWindowBoundsChangeSizeChanged) == 0)
        return eventNotHandledErr;
    if (GetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, nullptr, sizeof previous, nullptr,
                          &previous) != noErr ||
        GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof current, nullptr,
                          &current) != noErr)
        return eventNotHandledErr;
    // Each size is the difference of a rectangle's edges. For example, previous (0, 0, 500, 948)
    // and current (0, 0, 600, 1048) pass 948 x 500 and 1048 x 600.
    macProxyBoundsChanged(dialog, ProxySize{previous.right - previous.left, previous.bottom - previous.top},
                          ProxySize{current.right - current.left, current.bottom - current.top});
    return noErr;
}

}  // namespace

OSStatus proxyWindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    return statusAtCallbackEdge(eventInternalErr, [&]() -> OSStatus {
        // The user data is the dialog window itself. Once that window is no longer the current
        // dialog's, every event goes unhandled.
        CarbonDialogWindow* dialog = dialogOfWindow(static_cast<WindowRef>(userData));
        if (dialog == nullptr || GetEventClass(event) != kEventClassWindow) return eventNotHandledErr;
        switch (GetEventKind(event)) {
            case kEventWindowBoundsChanging: return boundsChanging(event);
            case kEventWindowBoundsChanged: return boundsChanged(event, *dialog);
            default: return eventNotHandledErr;
        }
    });
}

OSStatus proxyMouseEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    return statusAtCallbackEdge(eventInternalErr, [&]() -> OSStatus {
        CarbonDialogWindow* dialog = dialogOfWindow(static_cast<WindowRef>(userData));
        // The location is read before the kind, so a mouse event without one goes unhandled
        // whatever its kind.
        Point where;
        if (dialog == nullptr || GetEventClass(event) != kEventClassMouse ||
            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where) !=
                noErr)
            return eventNotHandledErr;
        // Each interaction reports whether it used the event. An event it did not use answers
        // eventNotHandledErr, so the next handler in Carbon's chain gets it.
        bool consumed = false;
        switch (GetEventKind(event)) {
            case kEventMouseDown:
                consumed = macProxyMouseDown(*dialog, toVPoint(where));
                break;
            case kEventMouseDragged:
                consumed = macProxyMouseDragged(*dialog, toVPoint(where));
                break;
            case kEventMouseWheelMoved: {
                // A wheel event without a delta is left unhandled rather than treated as no
                // movement.
                SInt32 delta = 0;
                if (GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr,
                                      &delta) != noErr)
                    return eventNotHandledErr;
                consumed = macProxyMouseWheel(*dialog, toVPoint(where), delta);
                break;
            }
            default:
                break;
        }
        return consumed ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    });
}

// Both handlers get the window as user data, the same value dialogOfWindow checks.
void installProxyHandlers(WindowRef window) {
    static const EventTypeSpec windowEvents[] = {{kEventClassWindow, kEventWindowBoundsChanged},
                                                 {kEventClassWindow, kEventWindowBoundsChanging}};
    static const EventTypeSpec mouseEvents[] = {{kEventClassMouse, kEventMouseWheelMoved},
                                                {kEventClassMouse, kEventMouseDragged},
                                                {kEventClassMouse, kEventMouseDown}};
    InstallWindowEventHandler(window, NewEventHandlerUPP(proxyWindowEventHandler), GetEventTypeCount(windowEvents),
                              windowEvents, window, nullptr);
    InstallWindowEventHandler(window, NewEventHandlerUPP(proxyMouseEventHandler), GetEventTypeCount(mouseEvents),
                              mouseEvents, window, nullptr);
}

// A temporary wrapper lets the shared test read the preview control's bounds. It is never made
// current, so no callback can reach it.
bool pointInAllotedProxyArea(Point point, WindowRef window) {
    CarbonDialogWindow view(window);
    return pointInAllotedProxyArea(toVPoint(point), view);
}

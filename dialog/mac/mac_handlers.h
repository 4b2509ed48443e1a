// The Carbon callbacks of the macOS dialog and About box, and their
// installation. Each catches whatever its body raises: nothing unwinds
// through the platform's dispatch.
#pragma once

#include "../../plugin/host_types.h"
#include "carbon_api.h"

// The dialog window's command-process events; user data: the window.
OSStatus WindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
// The About window's command-process events; user data: the window.
OSStatus AboutWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

// Live-tracking actions of the eight sliders, row 0 to 7.
void handleGS01(ControlRef slider, ControlPartCode part);
void handleGS02(ControlRef slider, ControlPartCode part);
void handleGS03(ControlRef slider, ControlPartCode part);
void handleGS04(ControlRef slider, ControlPartCode part);
void handleGS05(ControlRef slider, ControlPartCode part);
void handleGS06(ControlRef slider, ControlPartCode part);
void handleGS07(ControlRef slider, ControlPartCode part);
void handleGS08(ControlRef slider, ControlPartCode part);

// Text-input handlers of the eight fields; user data: the field.
OSStatus handleGT01(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT02(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT03(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT04(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT05(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT06(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT07(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus handleGT08(EventHandlerCallRef callRef, EventRef event, void* userData);

// Row's slider action and field handler on a new window's pair (a missing
// control gets nothing).
void installEditSliderHandlers(ControlRef slider, ControlRef field, int row);

// The preview's window events: bounds changing and changed, mouse down,
// dragged and wheel; user data: the window.
OSStatus proxyWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus proxyMouseEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
void installProxyHandlers(WindowRef window);

// Whether a global point lies in the preview control's bounds, all four
// edges included.
bool pointInAllotedProxyArea(Point point, WindowRef window);

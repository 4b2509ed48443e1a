// Controls: found by ControlID, with 32-bit values pinned into their
// range, CFString text for edit and static text controls, bounds, and a
// live-tracking action.
#include <algorithm>

#include "standin_state.h"

namespace carbonstandin {

namespace {

// Status GetControlByID answers when no control of a live window has the ID.
constexpr OSStatus kControlNotFound = -30584;
// Answered by SetControlData and GetControlData for any part, tag or control kind they do not
// serve.
constexpr OSErr kControlDataNotSupported = -30582;

// Clamps value into [minimum, maximum]; minimum 0, maximum 10 and value 15 give 10. The setters
// keep minimum at most maximum, which this needs.
void pin(ControlRef c) { c->value = std::max(c->minimum, std::min(c->maximum, c->value)); }

bool hasText(ControlRef c) { return c->kind == ControlKind::editText || c->kind == ControlKind::staticText; }

}  // namespace

// A control is alive when some window lists it and that window is not disposed; disposed windows
// keep their controls, so a stale reference is caught here. Every window is scanned on each call.
bool alive(ControlRef control) {
    if (control == nullptr) return false;
    for (const auto& w : state().windows)
        for (const auto& c : w->controls)
            if (c.get() == control) return !w->disposed;
    return false;
}

}  // namespace carbonstandin

using namespace carbonstandin;

// Each control function first passes entering, so a test can make it throw, then on a dead control
// records a fault and returns the given value; void functions give none.
#define REQUIRE_CONTROL(c, name, ...)                                     \
    do {                                                                  \
        entering(name);                                                   \
        if (!alive(c)) {                                                  \
            fail(std::string(name) + " on a control that does not exist"); \
            return __VA_ARGS__;                                           \
        }                                                                 \
    } while (0)

extern "C" {

OSStatus GetControlByID(WindowRef inWindow, const ControlID* inID, ControlRef* outControl) {
    entering("GetControlByID");
    if (outControl == nullptr || inID == nullptr) return paramErr;
    *outControl = nullptr;
    if (!alive(inWindow)) return paramErr;
    for (const auto& c : inWindow->controls) {
        if (c->id.signature == inID->signature && c->id.id == inID->id) {
            *outControl = c.get();
            return noErr;
        }
    }
    return kControlNotFound;
}

void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum) {
    REQUIRE_CONTROL(theControl, "SetControl32BitMinimum");
    theControl->minimum = newMinimum;
    // Raising the minimum past the maximum drags the maximum up: minimum 0, maximum 10, value 5
    // and a new minimum 20 give 20, 20, 20.
    if (theControl->maximum < newMinimum) theControl->maximum = newMinimum;
    pin(theControl);
}

void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum) {
    REQUIRE_CONTROL(theControl, "SetControl32BitMaximum");
    theControl->maximum = newMaximum;
    // Lowering the maximum below the minimum drags the minimum down likewise, before the value is
    // pinned.
    if (theControl->minimum > newMaximum) theControl->minimum = newMaximum;
    pin(theControl);
}

void SetControl32BitValue(ControlRef theControl, SInt32 newValue) {
    REQUIRE_CONTROL(theControl, "SetControl32BitValue");
    theControl->value = newValue;
    pin(theControl);
}

SInt32 GetControl32BitValue(ControlRef theControl) {
    REQUIRE_CONTROL(theControl, "GetControl32BitValue", 0);
    return theControl->value;
}

OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inSize,
                     const void* inData) {
    REQUIRE_CONTROL(inControl, "SetControlData", paramErr);
    // Only the whole-control CFString text tag on edit or static text is served.
    if (inPart != kControlEntireControl || inTagName != kControlEditTextCFStringTag || !hasText(inControl))
        return kControlDataNotSupported;
    // inData points at a CFStringRef, not at text; the string's text is copied, so the caller
    // keeps ownership of its string.
    if (inSize != Size(sizeof(CFStringRef)) || inData == nullptr) return paramErr;
    inControl->text = textOf(*static_cast<const CFStringRef*>(inData));
    return noErr;
}

OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize,
                     void* inBuffer, Size* outActualSize) {
    REQUIRE_CONTROL(inControl, "GetControlData", paramErr);
    if (inPart != kControlEntireControl || inTagName != kControlEditTextCFStringTag || !hasText(inControl))
        return kControlDataNotSupported;
    // The size is reported before the buffer is checked, so a call with a null buffer only asks
    // for the size.
    if (outActualSize != nullptr) *outActualSize = sizeof(CFStringRef);
    if (inBuffer == nullptr) return noErr;
    if (inBufferSize < Size(sizeof(CFStringRef))) return paramErr;
    // The caller owns the string it gets.
    *static_cast<CFStringRef*>(inBuffer) = makeString(inControl->text);
    return noErr;
}

Rect* GetControlBounds(ControlRef control, Rect* bounds) {
    // On a dead control the buffer is handed back unfilled.
    REQUIRE_CONTROL(control, "GetControlBounds", bounds);
    if (bounds != nullptr) *bounds = control->bounds;
    return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
    REQUIRE_CONTROL(control, "SetControlBounds");
    if (bounds != nullptr) control->bounds = *bounds;
}

WindowRef GetControlOwner(ControlRef inControl) {
    REQUIRE_CONTROL(inControl, "GetControlOwner", nullptr);
    return inControl->owner;
}

// A UPP is the plain function pointer here, so there is nothing to dispose.
ControlActionUPP NewControlActionUPP(ControlActionProcPtr userRoutine) { return userRoutine; }

void SetControlAction(ControlRef theControl, ControlActionUPP actionProc) {
    REQUIRE_CONTROL(theControl, "SetControlAction");
    // This is the live-tracking action the header's dragSlider calls as the thumb arrives.
    theControl->action = actionProc;
}

}  // extern "C"

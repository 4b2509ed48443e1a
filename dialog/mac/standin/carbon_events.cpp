// Carbon events: handlers on window and control targets, parameters,
// dispatch through the handler chain with CallNextEventHandler, the
// standard handling at its end, and the application-modal loop.
#include <cstring>

#include "standin_state.h"

namespace carbonstandin {

namespace {

constexpr OSStatus kEventParameterNotFound = -9870;
constexpr OSStatus kEventParameterTypeWrong = -9871;

// True only when both class and kind match one of the entry's types.
bool wants(const HandlerEntry& entry, const OpaqueEventRef& event) {
    for (const EventTypeSpec& t : entry.types)
        if (t.eventClass == event.eventClass && t.eventKind == event.eventKind) return true;
    return false;
}

// UTF-16 units to UTF-8 (a lone surrogate becomes U+FFFD).
std::string utf8From(const UniChar* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600, then the four bytes F0 9F 98 80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void removeLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

// An edit field takes the key: the text is inserted at its end, a
// backspace deletes the last character.
OSStatus applyKey(EventRef event, ControlRef field) {
    auto p = event->parameters.find(kEventParamTextInputSendText);
    if (p == event->parameters.end()) return eventNotHandledErr;
    const auto& data = p->second.data;
    // The parameter bytes are read as UTF-16 units; an odd trailing byte is dropped by the integer
    // division.
    const std::string text = utf8From(reinterpret_cast<const UniChar*>(data.data()), data.size() / sizeof(UniChar));
    // Deletes only when the whole text is exactly one backspace; any other text, including a
    // backspace mixed with characters, is appended as it is.
    if (text == "\b")
        removeLastCharacter(field->text);
    else
        field->text += text;
    return noErr;
}

OSStatus callNext(OpaqueEventHandlerCallRef* call, EventRef event) {
    // Once every handler in the chain has been called, the event goes to the default handling for
    // its window and control.
    if (call->next >= call->chain.size()) return standardHandling(event, call->window, call->control);
    // next advances before the call, so a CallNextEventHandler from inside this handler reaches
    // the following entry and not this one again.
    const HandlerEntry* entry = call->chain[call->next++];
    // Exceptions are recorded through fail and turned into eventInternalErr, so none of them
    // propagate through the C-callable entry points.
    try {
        return entry->handler(call, event, entry->userData);
    } catch (const std::exception& e) {
        fail(std::string("an exception escaped an event handler: ") + e.what());
    } catch (...) {
        fail("an exception escaped an event handler");
    }
    return eventInternalErr;
}

}  // namespace

// Only a Unicode key event on an edit-text control is handled by default; everything else reports
// eventNotHandledErr.
OSStatus standardHandling(EventRef event, WindowRef, ControlRef control) {
    if (control != nullptr && control->kind == ControlKind::editText && event->eventClass == kEventClassTextInput &&
        event->eventKind == kEventTextInputUnicodeForKeyEvent)
        return applyKey(event, control);
    return eventNotHandledErr;
}

OSStatus dispatch(EventRef event, OpaqueEventTargetRef* target, WindowRef window, ControlRef control) {
    OpaqueEventHandlerCallRef call;
    call.target = target;
    call.window = window;
    call.control = control;
    // Walking in reverse makes the most recently installed handler run first.
    for (auto it = target->handlers.rbegin(); it != target->handlers.rend(); ++it)
        if (wants(*it, *event)) call.chain.push_back(&*it);
    return callNext(&call, event);
}

}  // namespace carbonstandin

using namespace carbonstandin;

extern "C" {

// Returns the routine unchanged, because a UPP here is the same function pointer type.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine) { return userRoutine; }

EventTargetRef GetWindowEventTarget(WindowRef inWindow) {
    entering("GetWindowEventTarget");
    if (!alive(inWindow)) {
        fail("GetWindowEventTarget of a window that does not exist");
        return nullptr;
    }
    return &inWindow->target;
}

EventTargetRef GetControlEventTarget(ControlRef inControl) {
    entering("GetControlEventTarget");
    if (!alive(inControl)) {
        fail("GetControlEventTarget of a control that does not exist");
        return nullptr;
    }
    return &inControl->target;
}

OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef) {
    entering("InstallEventHandler");
    // A zero count with a null list is accepted and installs a handler that matches no event.
    if (inTarget == nullptr || inHandler == nullptr || (inNumTypes > 0 && inList == nullptr)) return paramErr;
    inTarget->handlers.push_back(HandlerEntry{inHandler, std::vector<EventTypeSpec>(inList, inList + inNumTypes), inUserData});
    if (outRef != nullptr) *outRef = reinterpret_cast<EventHandlerRef>(&inTarget->handlers.back());
    return noErr;
}

UInt32 GetEventClass(EventRef inEvent) { return inEvent != nullptr ? inEvent->eventClass : 0; }

UInt32 GetEventKind(EventRef inEvent) { return inEvent != nullptr ? inEvent->eventKind : 0; }

OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                           void* outData) {
    entering("GetEventParameter");
    if (inEvent == nullptr) return paramErr;
    auto p = inEvent->parameters.find(inName);
    if (p == inEvent->parameters.end()) return kEventParameterNotFound;
    // The type must match exactly; no coercion is attempted.
    if (p->second.type != inDesiredType) return kEventParameterTypeWrong;
    const auto& data = p->second.data;
    if (outActualType != nullptr) *outActualType = p->second.type;
    // The size is reported even when outData is null, so a caller can ask for the size before
    // copying.
    if (outActualSize != nullptr) *outActualSize = data.size();
    if (outData != nullptr) {
        // A buffer smaller than the data gets kEventParameterTypeWrong and receives no bytes.
        if (inBufferSize < data.size()) return kEventParameterTypeWrong;
        std::memcpy(outData, data.data(), data.size());
    }
    return noErr;
}

OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType, ByteCount inSize,
                           const void* inDataPtr) {
    entering("SetEventParameter");
    if (inEvent == nullptr || (inSize > 0 && inDataPtr == nullptr)) return paramErr;
    const auto* bytes = static_cast<const unsigned char*>(inDataPtr);
    // Copies the bytes and replaces any earlier value stored under the same name.
    inEvent->parameters[inName] = OpaqueEventRef::Parameter{inType, std::vector<unsigned char>(bytes, bytes + inSize)};
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent) {
    entering("CallNextEventHandler");
    if (inCallRef == nullptr || inEvent == nullptr) return paramErr;
    return callNext(inCallRef, inEvent);
}

OSStatus RunAppModalLoopForWindow(WindowRef inWindow) {
    entering("RunAppModalLoopForWindow");
    if (!alive(inWindow)) return paramErr;
    State& s = state();
    // A second loop on a window already in one is refused, leaving the first loop's state
    // untouched.
    if (inWindow->inModalLoop) {
        fail("a second modal loop for " + inWindow->name);
        return paramErr;
    }
    inWindow->inModalLoop = true;
    inWindow->quitRequested = false;
    ++s.modalDepth;
    // No events are pumped; the oldest queued session runs against the window and is expected to
    // call QuitAppModalLoopForWindow.
    if (s.modalSessions.empty()) {
        fail("a modal loop for " + inWindow->name + " that no test session plays");
    } else {
        ModalSession session = std::move(s.modalSessions.front());
        s.modalSessions.pop_front();
        try {
            session(inWindow);
        } catch (const std::exception& e) {
            fail(std::string("an exception escaped the modal loop: ") + e.what());
        } catch (...) {
            fail("an exception escaped the modal loop");
        }
    }
    // A session that never quits is recorded as a failure, yet the loop still returns noErr and
    // clears its flags.
    if (!inWindow->quitRequested) fail("the modal loop for " + inWindow->name + " was never quit");
    --s.modalDepth;
    inWindow->inModalLoop = false;
    return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef inWindow) {
    entering("QuitAppModalLoopForWindow");
    // Quitting is allowed only while that window's loop is running; otherwise it records a failure
    // and returns paramErr.
    if (!alive(inWindow) || !inWindow->inModalLoop) {
        fail("QuitAppModalLoopForWindow without a modal loop for that window");
        return paramErr;
    }
    inWindow->quitRequested = true;
    return noErr;
}

}  // extern "C"

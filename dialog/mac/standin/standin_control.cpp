// The test's side of the stand-in: resetting it, playing the user, and
// reading what the system recorded.
#include <algorithm>

#include "standin_state.h"

namespace carbonstandin {

namespace {

OpaqueEventRef event(UInt32 eventClass, UInt32 eventKind) {
    OpaqueEventRef e;
    e.eventClass = eventClass;
    e.eventKind = eventKind;
    return e;
}

// Mouse events go to the window's target with no control and carry the global point. The wheel
// delta is attached only when given.
OSStatus sendMouse(WindowRef window, UInt32 kind, Point global, const SInt32* wheelDelta) {
    if (!alive(window)) {
        fail("a mouse event for a window that does not exist");
        return paramErr;
    }
    OpaqueEventRef e = event(kEventClassMouse, kind);
    SetEventParameter(&e, kEventParamMouseLocation, typeQDPoint, sizeof global, &global);
    if (wheelDelta != nullptr) SetEventParameter(&e, kEventParamMouseWheelDelta, typeSInt32, sizeof *wheelDelta, wheelDelta);
    return dispatch(&e, &window->target, window, nullptr);
}

// UTF-8 characters, one at a time.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Encodes code points above U+FFFF as a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
// which gives 0xD83D and 0xDE00.
std::vector<UniChar> utf16(const std::string& character) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(character.data());
    uint32_t c = s[0];
    if (c >= 0xF0) c = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    else if (c >= 0xE0) c = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    else if (c >= 0xC0) c = ((c & 0x1F) << 6) | (s[1] & 0x3F);
    if (c < 0x10000) return {UniChar(c)};
    c -= 0x10000;
    return {UniChar(0xD800 + (c >> 10)), UniChar(0xDC00 + (c & 0x3FF))};
}

}  // namespace

// Clearing windows frees them, so WindowRefs from before the reset become unknown to alive.
// Bundles and constant strings are not cleared, so references to them stay usable.
void reset(int screenWidth, int screenHeight) {
    State& s = state();
    s.screenWidth = screenWidth;
    s.screenHeight = screenHeight;
    s.windows.clear();
    s.modalSessions.clear();
    s.chooserAnswers.clear();
    s.navDialogs.clear();
    s.alerts.clear();
    s.debuggerMessages.clear();
    s.failures.clear();
    s.finderInfo.clear();
    s.translations.clear();
    s.fileRefs.clear();
    s.failAlertCreation = false;
    s.failCatalogInfo = false;
    s.throwIn.clear();
    s.liveStrings = 0;
    s.liveReplies = 0;
    s.liveDescs = 0;
    s.currentPort = nullptr;
    s.modalDepth = 0;
}

void pushModalSession(ModalSession session) { state().modalSessions.push_back(std::move(session)); }
size_t pendingModalSessions() { return state().modalSessions.size(); }
void pushChooserAnswer(const ChooserAnswer& answer) { state().chooserAnswers.push_back(answer); }
size_t pendingChooserAnswers() { return state().chooserAnswers.size(); }
void throwOnNextCall(const std::string& function) { state().throwIn = function; }
void failAlertCreation(bool f) { state().failAlertCreation = f; }
void failCatalogInfo(bool f) { state().failCatalogInfo = f; }
void setMainBundleTranslation(const std::string& key, const std::string& text) { state().translations[key] = text; }

// Includes disposed windows, in creation order.
std::vector<WindowRef> windowsCreated() {
    std::vector<WindowRef> out;
    for (const auto& w : state().windows) out.push_back(w.get());
    return out;
}

size_t openWindowCount() {
    size_t n = 0;
    for (const auto& w : state().windows) n += w->disposed ? 0 : 1;
    return n;
}

std::string windowName(WindowRef window) { return window != nullptr ? window->name : std::string(); }
bool windowVisible(WindowRef window) { return alive(window) && window->visible; }
bool windowInModalLoop(WindowRef window) { return alive(window) && window->inModalLoop; }
Rect contentBounds(WindowRef window) { return alive(window) ? window->content : Rect{0, 0, 0, 0}; }

Rect mainScreenBounds() { return Rect{0, 0, short(state().screenHeight), short(state().screenWidth)}; }

std::vector<Rect> erasedRects(WindowRef window) { return window != nullptr ? window->erased : std::vector<Rect>{}; }

// Controls without an "id" key have ControlID {0, 0}. Requiring a nonzero signature keeps them
// from matching id 0.
ControlRef control(WindowRef window, SInt32 id) {
    if (window == nullptr) return nullptr;
    for (const auto& c : window->controls)
        if (c->id.id == id && c->id.signature != 0) return c.get();
    return nullptr;
}

ControlRef controlWithCommand(WindowRef window, UInt32 command) {
    if (window == nullptr) return nullptr;
    for (const auto& c : window->controls)
        if (c->command == command) return c.get();
    return nullptr;
}

SInt32 controlValue(ControlRef c) { return c != nullptr ? c->value : 0; }
SInt32 controlMinimum(ControlRef c) { return c != nullptr ? c->minimum : 0; }
SInt32 controlMaximum(ControlRef c) { return c != nullptr ? c->maximum : 0; }
std::string controlText(ControlRef c) { return c != nullptr ? c->text : std::string(); }
Rect controlBounds(ControlRef c) { return c != nullptr ? c->bounds : Rect{0, 0, 0, 0}; }
bool controlHasAction(ControlRef c) { return c != nullptr && c->action != nullptr; }
size_t handlerCount(WindowRef window) { return window != nullptr ? window->target.handlers.size() : 0; }
size_t handlerCount(ControlRef c) { return c != nullptr ? c->target.handlers.size() : 0; }

// The command goes to the window's target, not to a control.
OSStatus sendCommand(WindowRef window, UInt32 command) {
    if (!alive(window)) {
        fail("a command for a window that does not exist");
        return paramErr;
    }
    OpaqueEventRef e = event(kEventClassCommand, kEventCommandProcess);
    HICommand hc{0, command};
    SetEventParameter(&e, kEventParamDirectObject, typeHICommand, sizeof hc, &hc);
    return dispatch(&e, &window->target, window, nullptr);
}

// A checkBox is toggled before the command is sent, so handlers read its new value.
OSStatus clickCommand(WindowRef window, UInt32 command) {
    ControlRef c = controlWithCommand(window, command);
    if (c == nullptr) {
        fail("no control sends that command");
        return paramErr;
    }
    if (c->kind == ControlKind::checkBox) c->value = c->value == 0 ? 1 : 0;
    return sendCommand(window, command);
}

// Toggles a checkBox as clickCommand does. A control without a command sends nothing and gives
// eventNotHandledErr.
OSStatus click(WindowRef window, SInt32 id) {
    ControlRef c = control(window, id);
    if (c == nullptr || !alive(c)) {
        fail("a click on a control that does not exist");
        return paramErr;
    }
    if (c->kind == ControlKind::checkBox) c->value = c->value == 0 ? 1 : 0;
    return c->command != 0 ? sendCommand(window, c->command) : OSStatus(eventNotHandledErr);
}

// Clamps the position to the range, so 150 in 0..100 stores 100. It then calls the action
// procedure, if one is set. Exceptions from the action are recorded as faults and not passed on.
void dragSlider(WindowRef window, SInt32 id, SInt32 position) {
    ControlRef c = control(window, id);
    if (c == nullptr || !alive(c) || c->kind != ControlKind::slider) return fail("a drag on a slider that does not exist");
    c->value = position;
    c->value = std::max(c->minimum, std::min(c->maximum, c->value));
    if (c->action == nullptr) return;
    try {
        c->action(c, 129);  // the thumb
    } catch (const std::exception& e) {
        fail(std::string("an exception escaped a control action: ") + e.what());
    } catch (...) {
        fail("an exception escaped a control action");
    }
}

// Each character becomes its own text-input event sent to the control's target. The status
// returned is the last character's, or noErr when keys is empty.
OSStatus typeKeys(WindowRef window, SInt32 id, const std::string& keys) {
    ControlRef c = control(window, id);
    if (c == nullptr || !alive(c)) {
        fail("keys typed into a control that does not exist");
        return paramErr;
    }
    OSStatus status = noErr;
    for (const std::string& ch : characters(keys)) {
        OpaqueEventRef e = event(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        const std::vector<UniChar> units = utf16(ch);
        SetEventParameter(&e, kEventParamTextInputSendText, typeUnicodeText, units.size() * sizeof(UniChar), units.data());
        status = dispatch(&e, &c->target, window, c);
    }
    return status;
}

// Sets the text directly; no event is sent, so no handler sees the change.
void paste(WindowRef window, SInt32 id, const std::string& text) {
    ControlRef c = control(window, id);
    if (c == nullptr || !alive(c)) return fail("a paste into a control that does not exist");
    c->text = text;
}

OSStatus mouseDown(WindowRef window, Point global) { return sendMouse(window, kEventMouseDown, global, nullptr); }
OSStatus mouseDragged(WindowRef window, Point global) { return sendMouse(window, kEventMouseDragged, global, nullptr); }
OSStatus mouseWheel(WindowRef window, Point global, SInt32 delta) {
    return sendMouse(window, kEventMouseWheelMoved, global, &delta);
}

// Keeps the top-left corner. The returned content includes any correction a bounds-changing
// handler made.
Rect userResize(WindowRef window, int width, int height) {
    if (!alive(window)) {
        fail("a resize of a window that does not exist");
        return Rect{0, 0, 0, 0};
    }
    const Rect c = window->content;
    changeWindowBounds(window, Rect{c.top, c.left, short(c.top + height), short(c.left + width)},
                       kWindowBoundsChangeUserResize);
    return window->content;
}

// Adds the content's top-left, so with content top 333 and left 520, (10, 20) becomes (343, 540).
// Without a window the point comes back as given.
Point globalPoint(WindowRef window, short v, short h) {
    return window != nullptr ? Point{short(window->content.top + v), short(window->content.left + h)} : Point{v, h};
}

// Returns a copy, so later alerts do not change a list a test already holds.
std::vector<CapturedAlert> alerts() { return state().alerts; }

std::vector<std::string> alertTexts() {
    std::vector<std::string> out;
    for (const auto& a : state().alerts) out.push_back(a.text);
    return out;
}

std::vector<ChooserRecord> choosers() {
    std::vector<ChooserRecord> out;
    for (const auto& d : state().navDialogs) out.push_back(d->record);
    return out;
}

std::vector<std::string> debuggerMessages() { return state().debuggerMessages; }

// Gives nullopt unless Finder info was recorded for exactly this path.
std::optional<FinderInfo> finderInfo(const std::string& path) {
    auto it = state().finderInfo.find(path);
    if (it == state().finderInfo.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> faults() { return state().failures; }
long liveStrings() { return state().liveStrings; }
int liveReplies() { return state().liveReplies; }
int liveDescriptors() { return state().liveDescs; }

}  // namespace carbonstandin

// Nibs, windows and drawing ports. A nib is read from the bundle's
// Resources/<name>.nib, our JSON description of its windows and controls
// (see dialog/mac/resources/ZendleGUI.nib). Windows live on one main
// screen whose menu bar takes its top kMenuBarHeight pixels.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "standin_state.h"

namespace carbonstandin {

namespace {

// The stand-in's own failure codes for nib lookups.
constexpr OSStatus kNibFileNotFound = -10960;
constexpr OSStatus kNibObjectNotFound = -10962;

// Packs exactly four characters into an OSType with the first character in the top byte. Any other
// length throws, and CreateWindowFromNib records that as a fault.
OSType fourCharCode(const std::string& text) {
    if (text.size() != 4) throw std::runtime_error("a four-character code of " + std::to_string(text.size()));
    return (OSType(uint8_t(text[0])) << 24) | (OSType(uint8_t(text[1])) << 16) | (OSType(uint8_t(text[2])) << 8) |
           OSType(uint8_t(text[3]));
}

// Each element must convert to short. A missing element or a non-number throws, which ends the
// window's creation.
Rect rectFrom(const nlohmann::json& j) {
    // [top, left, bottom, right]
    return Rect{j.at(0).get<short>(), j.at(1).get<short>(), j.at(2).get<short>(), j.at(3).get<short>()};
}

ControlKind kindFrom(const std::string& kind) {
    if (kind == "pushButton") return ControlKind::pushButton;
    if (kind == "checkBox") return ControlKind::checkBox;
    if (kind == "slider") return ControlKind::slider;
    if (kind == "editText") return ControlKind::editText;
    if (kind == "staticText") return ControlKind::staticText;
    if (kind == "userPane") return ControlKind::userPane;
    throw std::runtime_error("unknown control kind " + kind);
}

// Builds a window and its controls from one nib window entry. The window's port and every control
// point back to the window. Optional keys fall back to empty text, command 0 and range 0..0. A
// checkBox's maximum instead defaults to 1, so its value can toggle between 0 and 1. A control
// with "id" must also carry "signature". Without "id", its ControlID stays {0, 0}.
std::unique_ptr<OpaqueWindowPtr> windowFrom(const nlohmann::json& w) {
    auto window = std::make_unique<OpaqueWindowPtr>();
    window->name = w.at("name").get<std::string>();
    window->title = w.value("title", "");
    window->content = rectFrom(w.at("content"));
    window->port.window = window.get();
    for (const nlohmann::json& c : w.at("controls")) {
        auto control = std::make_unique<OpaqueControlRef>();
        control->kind = kindFrom(c.at("kind").get<std::string>());
        if (c.contains("id")) control->id = ControlID{fourCharCode(c.at("signature").get<std::string>()), c.at("id").get<SInt32>()};
        control->bounds = rectFrom(c.at("bounds"));
        control->text = c.value("text", "");
        if (c.contains("command")) control->command = fourCharCode(c.at("command").get<std::string>());
        control->minimum = c.value("minimum", 0);
        control->maximum = c.value("maximum", control->kind == ControlKind::checkBox ? 1 : 0);
        control->value = c.value("value", 0);
        control->owner = window.get();
        window->controls.push_back(std::move(control));
    }
    return window;
}

// Structure and content differ only by the title bar above. So contentOf(structureOf(r)) gives r
// back: content top 100 has structure top 78.
Rect structureOf(const Rect& content) {
    return Rect{short(content.top - kTitleBarHeight), content.left, content.bottom, content.right};
}

Rect contentOf(const Rect& structure) {
    return Rect{short(structure.top + kTitleBarHeight), structure.left, structure.bottom, structure.right};
}

// The screen area windows may occupy: below the menu bar.
Rect availableArea() {
    const State& s = state();
    return Rect{short(kMenuBarHeight), 0, short(s.screenHeight), short(s.screenWidth)};
}

}  // namespace

// Handlers of bounds-changing may rewrite kEventParamCurrentBounds, and the rewritten rect becomes
// the content. Bounds-changed follows only when the final rect differs from the original. Its
// attributes are recomputed against that final rect. Example: original {100,100,300,400} and
// proposal {100,100,350,400} add only kWindowBoundsChangeSizeChanged.
OSStatus changeWindowBounds(WindowRef window, Rect proposed, UInt32 attributes) {
    const Rect original = window->content;
    auto differ = [](const Rect& a, const Rect& b, bool size) {
        return size ? (a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top)
                    : (a.top != b.top || a.left != b.left);
    };
    auto changeAttributes = [&](const Rect& to) {
        UInt32 a = attributes;
        if (differ(original, to, true)) a |= kWindowBoundsChangeSizeChanged;
        if (differ(original, to, false)) a |= kWindowBoundsChangeOriginChanged;
        return a;
    };

    OpaqueEventRef changing;
    changing.eventClass = kEventClassWindow;
    changing.eventKind = kEventWindowBoundsChanging;
    UInt32 a = changeAttributes(proposed);
    SetEventParameter(&changing, kEventParamAttributes, typeUInt32, sizeof a, &a);
    SetEventParameter(&changing, kEventParamPreviousBounds, typeQDRectangle, sizeof original, &original);
    SetEventParameter(&changing, kEventParamCurrentBounds, typeQDRectangle, sizeof proposed, &proposed);
    dispatch(&changing, &window->target, window, nullptr);
    // Starts from the proposal, so the read leaves it unchanged if no handler touched the
    // parameter.
    Rect final = proposed;
    GetEventParameter(&changing, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof final, nullptr, &final);
    // A zero-width or inverted rect from a handler is recorded as a fault and ignored, so the
    // content never becomes empty.
    if (final.right <= final.left || final.bottom <= final.top) {
        fail("bounds-changing handed back empty bounds");
        final = proposed;
    }
    // The content is stored before bounds-changed is sent, so its handlers read the new bounds.
    window->content = final;
    if (!differ(original, final, true) && !differ(original, final, false)) return noErr;

    OpaqueEventRef changed;
    changed.eventClass = kEventClassWindow;
    changed.eventKind = kEventWindowBoundsChanged;
    a = changeAttributes(final);
    SetEventParameter(&changed, kEventParamAttributes, typeUInt32, sizeof a, &a);
    SetEventParameter(&changed, kEventParamPreviousBounds, typeQDRectangle, sizeof original, &original);
    SetEventParameter(&changed, kEventParamCurrentBounds, typeQDRectangle, sizeof final, &final);
    dispatch(&changed, &window->target, window, nullptr);
    return noErr;
}

// Windows are only marked disposed until a reset. Matching the pointer against the list therefore
// separates live windows from disposed or foreign ones. Null and unknown pointers give false.
bool alive(WindowRef window) {
    if (window == nullptr) return false;
    for (const auto& w : state().windows)
        if (w.get() == window) return !w->disposed;
    return false;
}

Rect structureBounds(WindowRef window) { return alive(window) ? structureOf(window->content) : Rect{0, 0, 0, 0}; }

}  // namespace carbonstandin

using namespace carbonstandin;

extern "C" {

// Only reads the file; CreateWindowFromNib parses the JSON on each call. *outNibRef is cleared
// first, so each later failure leaves it null. A bundle with an empty root has no nibs.
// DisposeNibReference frees the result.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef inBundle, CFStringRef inNibName, IBNibRef* outNibRef) {
    entering("CreateNibReferenceWithCFBundle");
    if (outNibRef == nullptr) return paramErr;
    *outNibRef = nullptr;
    if (inBundle == nullptr || inNibName == nullptr) return paramErr;
    if (inBundle->root.empty()) return kNibFileNotFound;
    const std::string path = inBundle->root + "/Contents/Resources/" + textOf(inNibName) + ".nib";
    std::ifstream in(path, std::ios::binary);
    if (!in) return kNibFileNotFound;
    std::ostringstream text;
    text << in.rdbuf();
    OpaqueIBNibRef* nib = new OpaqueIBNibRef;
    nib->path = path;
    nib->description = text.str();
    *outNibRef = nib;
    return noErr;
}

// Creates the first window whose name matches, owned by the shared list until a reset. Malformed
// JSON, a missing key, a bad code or an unknown kind is recorded as a fault. It then gives
// kNibObjectNotFound, the same code as an unmatched name.
OSStatus CreateWindowFromNib(IBNibRef inNibRef, CFStringRef inName, WindowRef* outWindow) {
    entering("CreateWindowFromNib");
    if (outWindow == nullptr) return paramErr;
    *outWindow = nullptr;
    if (inNibRef == nullptr || inName == nullptr) return paramErr;
    nlohmann::json nib;
    try {
        nib = nlohmann::json::parse(inNibRef->description);
        for (const nlohmann::json& w : nib.at("windows")) {
            if (w.at("name").get<std::string>() != textOf(inName)) continue;
            state().windows.push_back(windowFrom(w));
            *outWindow = state().windows.back().get();
            return noErr;
        }
    } catch (const std::exception& e) {
        fail(std::string("nib ") + inNibRef->path + " is not a valid description: " + e.what());
        return kNibObjectNotFound;
    }
    return kNibObjectNotFound;
}

void DisposeNibReference(IBNibRef inNibRef) {
    entering("DisposeNibReference");
    delete inNibRef;
}

void ShowWindow(WindowRef window) {
    entering("ShowWindow");
    if (!alive(window)) return fail("ShowWindow of a window that does not exist");
    window->visible = true;
}

// Marks the window rather than freeing it, so alive can still compare the pointer. Disposal inside
// a modal loop, or while the window's port is current, is recorded as a fault but still goes
// ahead.
void DisposeWindow(WindowRef window) {
    entering("DisposeWindow");
    if (!alive(window)) return fail("DisposeWindow of a window that does not exist");
    if (window->inModalLoop) fail("DisposeWindow of " + window->name + " inside its modal loop");
    if (state().currentPort == &window->port) fail("DisposeWindow of the current port's window");
    window->disposed = true;
    window->visible = false;
}

// Any region code other than content or structure gives paramErr and leaves *globalBounds
// untouched.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
    entering("GetWindowBounds");
    if (!alive(window) || globalBounds == nullptr) return paramErr;
    if (regionCode == kWindowContentRgn)
        *globalBounds = window->content;
    else if (regionCode == kWindowStructureRgn)
        *globalBounds = structureOf(window->content);
    else
        return paramErr;
    return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds) {
    entering("SetWindowBounds");
    if (!alive(window) || globalBounds == nullptr) return paramErr;
    // Empty bounds are refused before any event is sent.
    if (globalBounds->right <= globalBounds->left || globalBounds->bottom <= globalBounds->top) return paramErr;
    Rect content;
    if (regionCode == kWindowContentRgn)
        content = *globalBounds;
    else if (regionCode == kWindowStructureRgn)
        content = contentOf(*globalBounds);
    else
        return paramErr;
    return changeWindowBounds(window, content, 0);
}

// Works on the structure rect within inScreenRect, or within the area below the menu bar when that
// is null. kWindowConstrainMayResize first cuts an oversized window to the area, keeping its
// top-left. It then moves only if it fits or kWindowConstrainMoveRegardlessOfFit is set. Example:
// in area {22,0,900,1440}, structure {10,50,210,350} gets dv 12 and becomes {22,50,222,350}.
OSStatus ConstrainWindowToScreen(WindowRef inWindowRef, WindowRegionCode inRegionCode, WindowConstrainOptions inOptions,
                                 const Rect* inScreenRect, Rect* outStructure) {
    entering("ConstrainWindowToScreen");
    if (!alive(inWindowRef) || inRegionCode != kWindowStructureRgn) return paramErr;
    const Rect area = inScreenRect != nullptr ? *inScreenRect : availableArea();
    Rect s = structureOf(inWindowRef->content);
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    const bool fits = s.right - s.left <= areaWidth && s.bottom - s.top <= areaHeight;
    if (!fits && (inOptions & kWindowConstrainMayResize) != 0) {
        s.right = short(s.left + std::min(s.right - s.left, areaWidth));
        s.bottom = short(s.top + std::min(s.bottom - s.top, areaHeight));
    }
    const bool fitsNow = s.right - s.left <= areaWidth && s.bottom - s.top <= areaHeight;
    if (fitsNow || (inOptions & kWindowConstrainMoveRegardlessOfFit) != 0) {
        int dh = 0, dv = 0;
        // Left and top are checked after right and bottom. A window larger than the area, moved
        // anyway, therefore ends on the area's left and top edges.
        if (s.right > area.right) dh = area.right - s.right;
        if (s.left + dh < area.left) dh = area.left - s.left;
        if (s.bottom > area.bottom) dv = area.bottom - s.bottom;
        if (s.top + dv < area.top) dv = area.top - s.top;
        s = Rect{short(s.top + dv), short(s.left + dh), short(s.bottom + dv), short(s.right + dh)};
    }
    // Sent even when nothing moved; bounds-changed is then skipped. The reported structure
    // includes any handler correction.
    const OSStatus status = changeWindowBounds(inWindowRef, contentOf(s), 0);
    if (outStructure != nullptr) *outStructure = structureOf(inWindowRef->content);
    return status;
}

// Example on the default 1440x900 screen: the area is {22,0,900,1440}. A 400x300 structure gets
// left (1440-400)/2 = 520 and top 22 + (878-300)/2 = 311.
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method) {
    entering("RepositionWindow");
    if (!alive(window) || parentWindow != nullptr || method != kWindowCenterOnMainScreen) return paramErr;
    const Rect area = availableArea();
    const Rect s = structureOf(window->content);
    const int width = s.right - s.left, height = s.bottom - s.top;
    const short left = short(area.left + (area.right - area.left - width) / 2);
    const short top = short(area.top + (area.bottom - area.top - height) / 2);
    return changeWindowBounds(window, contentOf(Rect{top, left, short(top + height), short(left + width)}), 0);
}

CGrafPtr GetWindowPort(WindowRef window) {
    entering("GetWindowPort");
    if (!alive(window)) {
        fail("GetWindowPort of a window that does not exist");
        return nullptr;
    }
    return &window->port;
}

void SetPortWindowPort(WindowRef window) {
    entering("SetPortWindowPort");
    if (!alive(window)) return fail("SetPortWindowPort of a window that does not exist");
    state().currentPort = &window->port;
}

// A null currentPort means the screen's port. SetPort stores the screen port as null, so the two
// translate back and forth.
void GetPort(GrafPtr* port) {
    entering("GetPort");
    if (port != nullptr) *port = state().currentPort != nullptr ? state().currentPort : &state().screenPort;
}

void SetPort(GrafPtr port) {
    entering("SetPort");
    state().currentPort = port == &state().screenPort ? nullptr : port;
}

// Tests read these rects through erasedRects. With the screen's port or a disposed window's port
// current, the call is recorded as a fault instead.
void EraseRect(const Rect* r) {
    entering("EraseRect");
    GrafPtr port = state().currentPort;
    if (r == nullptr || port == nullptr || !alive(port->window)) return fail("EraseRect outside a window's port");
    port->window->erased.push_back(*r);
}

void InitCursor(void) { entering("InitCursor"); }

}  // extern "C"

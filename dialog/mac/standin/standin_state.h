// The stand-in's own objects behind the opaque Carbon references, and the
// state a test sets and reads (carbon_standin_control.h). One instance per
// process, shared by the module under test and the test program.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Carbon.h"
#include "carbon_standin_control.h"

// A string: UTF-8 text. Constant strings (CFSTR) are never freed.
struct __CFString {
    std::string text;
    bool constant = false;
};

struct __CFBundle {
    std::string root;  // the bundle's folder, "" for a program outside any bundle
    std::map<std::string, std::string> info;
};

struct HandlerEntry {
    EventHandlerUPP handler;
    std::vector<EventTypeSpec> types;
    void* userData;
};

// Something events are sent to: a window or a control.
struct OpaqueEventTargetRef {
    std::vector<HandlerEntry> handlers;  // in installation order
};

struct OpaqueControlRef {
    carbonstandin::ControlKind kind = carbonstandin::ControlKind::userPane;
    ControlID id = {0, 0};
    Rect bounds = {0, 0, 0, 0};
    SInt32 minimum = 0, maximum = 0, value = 0;
    std::string text;
    UInt32 command = 0;
    ControlActionUPP action = nullptr;
    OpaqueEventTargetRef target;
    WindowRef owner = nullptr;
};

struct OpaqueGrafPtr {
    WindowRef window = nullptr;  // null for the screen's port
};

struct OpaqueWindowPtr {
    std::string name;
    std::string title;
    Rect content = {0, 0, 0, 0};
    bool visible = false;
    bool disposed = false;
    bool inModalLoop = false;
    bool quitRequested = false;
    std::vector<std::unique_ptr<OpaqueControlRef>> controls;
    OpaqueEventTargetRef target;
    OpaqueGrafPtr port;
    std::vector<Rect> erased;
};

struct OpaqueIBNibRef {
    std::string path;
    std::string description;  // the nib's JSON text
};

struct OpaqueEventRef {
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    struct Parameter {
        EventParamType type;
        std::vector<unsigned char> data;
    };
    std::map<EventParamName, Parameter> parameters;
};

// Where a handler call stands in its chain: CallNextEventHandler goes on
// from here.
struct OpaqueEventHandlerCallRef {
    std::vector<const HandlerEntry*> chain;
    size_t next = 0;
    OpaqueEventTargetRef* target = nullptr;
    WindowRef window = nullptr;
    ControlRef control = nullptr;
};

struct OpaqueDialogPtr {
    carbonstandin::CapturedAlert alert;
};

struct __NavDialog {
    carbonstandin::ChooserRecord record;
    NavEventUPP callback = nullptr;
    void* clientData = nullptr;
    carbonstandin::ChooserAnswer answer;
    NavUserAction action = kNavUserActionNone;
    bool disposed = false;
};

namespace carbonstandin {

struct State {
    int screenWidth = 1440;
    int screenHeight = 900;
    std::vector<std::unique_ptr<OpaqueWindowPtr>> windows;  // kept after disposal, marked disposed
    std::deque<ModalSession> modalSessions;
    std::deque<ChooserAnswer> chooserAnswers;
    std::vector<std::unique_ptr<__NavDialog>> navDialogs;
    std::vector<CapturedAlert> alerts;
    std::vector<std::string> debuggerMessages;
    std::vector<std::string> failures;
    std::map<std::string, FinderInfo> finderInfo;
    std::map<std::string, std::string> translations;  // the main bundle's
    std::vector<std::string> fileRefs;  // paths behind the FSRefs handed out
    std::map<std::string, std::unique_ptr<__CFBundle>> bundles;
    std::map<std::string, std::unique_ptr<__CFString>> constantStrings;
    bool failAlertCreation = false;
    bool failCatalogInfo = false;
    std::string throwIn;  // the function whose next call throws
    long liveStrings = 0;
    int liveReplies = 0;
    int liveDescs = 0;
    GrafPtr currentPort = nullptr;
    OpaqueGrafPtr screenPort;
    int modalDepth = 0;
};

State& state();

// Records a fault of the code under test that a real system would not
// survive or would report (an exception through the event dispatch, a
// modal loop nobody ended, a bad reference).
void fail(const std::string& what);

// Called on entry to each Carbon function: throws std::bad_alloc when a
// test asked for it in this function.
void entering(const char* function);

bool alive(WindowRef window);
bool alive(ControlRef control);

CFStringRef makeString(const std::string& text);
const std::string& textOf(CFStringRef string);

// Sends an event through the target's handler chain, most recently
// installed first, then the target's standard handling. Exceptions that
// escape a handler are recorded as faults.
OSStatus dispatch(EventRef event, OpaqueEventTargetRef* target, WindowRef window, ControlRef control);

// The standard handling at the end of a chain.
OSStatus standardHandling(EventRef event, WindowRef window, ControlRef control);

// Window bounds as a program or the user changes them: bounds-changing
// (which handlers may correct), the change, bounds-changed.
OSStatus changeWindowBounds(WindowRef window, Rect proposed, UInt32 attributes);

// The structure region: the content with the title bar above it.
constexpr int kTitleBarHeight = 22;
constexpr int kMenuBarHeight = 22;

}  // namespace carbonstandin

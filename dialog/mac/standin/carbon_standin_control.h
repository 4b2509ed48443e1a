// What a test does with the Carbon stand-in: the user's side of the
// simulated system (modal loops it plays, events it injects, chooser and
// alert answers, the main screen's size) and what the system recorded
// (alerts, debugger messages, Finder information, faults).
//
// The stand-in is one shared library loaded once per process, so the module
// under test and the test program see the same state.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Carbon.h"

#define CARBON_STANDIN_API __attribute__((visibility("default")))

namespace carbonstandin {

enum class ControlKind { pushButton, checkBox, slider, editText, staticText, userPane };

// What the user does while an application-modal loop runs for a window:
// called once when the loop starts. The loop ends when the code under test
// quits it; a session that returns without that is recorded as a fault and
// the loop ends anyway, so that no test can hang.
using ModalSession = std::function<void(WindowRef window)>;

// How the user answers the next Navigation Services chooser.
struct ChooserAnswer {
    enum Kind { cancel, choose } kind = cancel;
    // choose: for an open chooser the file's path; for a save chooser the
    // folder's path, the file name going to saveName (any Unicode text).
    std::string path;
    std::string saveName;
    bool validRecord = true;          // false: the reply holds no valid record
    bool selectionCoercible = true;   // false: no file system reference can be had
};

// What a chooser was created with.
struct ChooserRecord {
    bool save = false;
    OSType fileType = 0;
    OSType fileCreator = 0;
    std::string proposedName;  // saveFileName of the creation options
    bool anyFile = false;      // open chooser: no type list, preview or filter
    bool ran = false;
    bool disposed = false;
};

struct CapturedAlert {
    AlertType type = 0;
    std::string text;
    bool hasExplanation = false;
    bool movable = false;
    std::string defaultButton;  // "" for the platform's default label
    bool hasCancelButton = false;
    bool hasOtherButton = false;
};

struct FinderInfo {
    OSType fileType = 0;
    OSType fileCreator = 0;
    UInt16 finderFlags = 0;
    Point location = {0, 0};
};

// Everything back to a fresh system with a main screen of the given size.
CARBON_STANDIN_API void reset(int screenWidth = 1440, int screenHeight = 900);

// --- Scripted user ---
CARBON_STANDIN_API void pushModalSession(ModalSession session);
CARBON_STANDIN_API size_t pendingModalSessions();
CARBON_STANDIN_API void pushChooserAnswer(const ChooserAnswer& answer);
CARBON_STANDIN_API size_t pendingChooserAnswers();

// The next call of the named Carbon function throws std::bad_alloc, as
// memory running out inside the code under test would.
CARBON_STANDIN_API void throwOnNextCall(const std::string& function);
CARBON_STANDIN_API void failAlertCreation(bool fail);
CARBON_STANDIN_API void failCatalogInfo(bool fail);
// A translation in the host application's main bundle (none by default:
// a lookup then answers its key).
CARBON_STANDIN_API void setMainBundleTranslation(const std::string& key, const std::string& text);

// --- Windows and controls ---
CARBON_STANDIN_API std::vector<WindowRef> windowsCreated();
CARBON_STANDIN_API size_t openWindowCount();  // created and not disposed
CARBON_STANDIN_API std::string windowName(WindowRef window);
CARBON_STANDIN_API bool windowVisible(WindowRef window);
CARBON_STANDIN_API bool windowInModalLoop(WindowRef window);
CARBON_STANDIN_API Rect contentBounds(WindowRef window);
CARBON_STANDIN_API Rect structureBounds(WindowRef window);
CARBON_STANDIN_API Rect mainScreenBounds();
CARBON_STANDIN_API std::vector<Rect> erasedRects(WindowRef window);
CARBON_STANDIN_API ControlRef control(WindowRef window, SInt32 id);
CARBON_STANDIN_API ControlRef controlWithCommand(WindowRef window, UInt32 command);
CARBON_STANDIN_API SInt32 controlValue(ControlRef control);
CARBON_STANDIN_API SInt32 controlMinimum(ControlRef control);
CARBON_STANDIN_API SInt32 controlMaximum(ControlRef control);
CARBON_STANDIN_API std::string controlText(ControlRef control);
CARBON_STANDIN_API Rect controlBounds(ControlRef control);
CARBON_STANDIN_API bool controlHasAction(ControlRef control);
// Handlers installed on a window's or a control's target.
CARBON_STANDIN_API size_t handlerCount(WindowRef window);
CARBON_STANDIN_API size_t handlerCount(ControlRef control);

// --- The user's input; each answers the status of the event's handling ---
// A click on a push button or check box: a check box flips its value first;
// then the control's command goes to the window.
CARBON_STANDIN_API OSStatus click(WindowRef window, SInt32 id);
CARBON_STANDIN_API OSStatus clickCommand(WindowRef window, UInt32 command);
// A command-process event with the command id, sent to the window.
CARBON_STANDIN_API OSStatus sendCommand(WindowRef window, UInt32 command);
// The thumb of a slider dragged to a position (pinned to its range): the
// live-tracking action is called as the thumb arrives.
CARBON_STANDIN_API void dragSlider(WindowRef window, SInt32 id, SInt32 position);
// Keys typed into an edit field, one text-input event per character
// (UTF-8 text; "\b" deletes the last character).
CARBON_STANDIN_API OSStatus typeKeys(WindowRef window, SInt32 id, const std::string& keys);
// The field's text replaced without a key event (a paste).
CARBON_STANDIN_API void paste(WindowRef window, SInt32 id, const std::string& text);
// Mouse events on a window, the location in global coordinates.
CARBON_STANDIN_API OSStatus mouseDown(WindowRef window, Point global);
CARBON_STANDIN_API OSStatus mouseDragged(WindowRef window, Point global);
CARBON_STANDIN_API OSStatus mouseWheel(WindowRef window, Point global, SInt32 delta);
// The user resizes the window to a content size (keeping its top-left):
// bounds-changing, which the handlers may correct, then the change and
// bounds-changed. Answers the content bounds the window got.
CARBON_STANDIN_API Rect userResize(WindowRef window, int width, int height);
// The global point of a point in the window's coordinates.
CARBON_STANDIN_API Point globalPoint(WindowRef window, short v, short h);

// --- What the system recorded ---
CARBON_STANDIN_API std::vector<CapturedAlert> alerts();
CARBON_STANDIN_API std::vector<std::string> alertTexts();
CARBON_STANDIN_API std::vector<ChooserRecord> choosers();
CARBON_STANDIN_API std::vector<std::string> debuggerMessages();
CARBON_STANDIN_API std::optional<FinderInfo> finderInfo(const std::string& path);
// Faults of the code under test; empty when it behaved.
CARBON_STANDIN_API std::vector<std::string> faults();
// Strings created and not released, replies and descriptors not disposed.
CARBON_STANDIN_API long liveStrings();
CARBON_STANDIN_API int liveReplies();
CARBON_STANDIN_API int liveDescriptors();

// A bundle's Info.plist as key/value text pairs (string, integer and
// boolean values), as the stand-in reads it to find bundles.
CARBON_STANDIN_API std::vector<std::pair<std::string, std::string>> readInfoPlist(const std::string& path);

}  // namespace carbonstandin

// Drives the windows of the process under test the way a user would: finds
// top-level windows, reads their controls and clicks, types and slides them.
// Every call that talks to a window of another thread does so with a
// bounded wait, so a hung window turns into a failed call, never a hung
// test. Clicks are posted, not sent: a button that opens a modal window of
// its own must not block the driver.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winsupport {

using std::chrono::milliseconds;

// How long a single message to a window may take before the window counts
// as hung.
inline constexpr milliseconds kMessageTimeout{5000};

// What a top-level window must match. Empty strings and zero ids match
// anything; by default only visible windows of this process count (a
// dialog becomes visible once it has set itself up).
struct WindowQuery {
    std::wstring title;
    std::wstring className;
    DWORD processId = ::GetCurrentProcessId();
    DWORD threadId = 0;
    bool visibleOnly = true;
};

// One child control as a user would see it.
struct ControlInfo {
    HWND handle = nullptr;
    std::wstring className;
    int id = 0;
    std::wstring text;
    LONG style = 0;
    bool visible = false;  // its own WS_VISIBLE flag, whatever its parent's
    bool enabled = false;
};

enum class ClickMethod {
    ButtonMessage,  // BM_CLICK to the button: press and release, as with the mouse
    Command,        // WM_COMMAND with BN_CLICKED to the button's parent
};

// Polls `condition` every few milliseconds until it holds or `timeout`
// passes; true when it held. While it waits it handles the calling thread's
// messages, so windows of the test's own thread stay responsive.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout);

// The top-level windows matching `query` right now, topmost first.
std::vector<HWND> FindTopLevelWindows(const WindowQuery& query);

// Waits for the first top-level window matching `query`. Returns nullptr
// after `timeout`, or earlier once `giveUp` (when given) returns true, for
// example because the call that should open the window has returned.
HWND WaitForTopLevelWindow(const WindowQuery& query, milliseconds timeout,
                           const std::function<bool()>& giveUp = {});

// True once `window` no longer exists; false after `timeout`.
bool WaitUntilGone(HWND window, milliseconds timeout);

std::wstring ClassName(HWND window);
// The window's text (title of a top-level window, caption or contents of a
// control); empty when the window does not answer in time.
std::wstring WindowText(HWND window);

// The direct children of `window` in their z-order (a dialog's tab order).
std::vector<ControlInfo> ChildControls(HWND window);
HWND ControlById(HWND window, int id);
// Text of the child control `id` (a static's caption, an edit field's
// contents); nullopt when there is no such control.
std::optional<std::wstring> ControlText(HWND window, int id);

// A button's caption as the user reads it: "&Save" becomes "Save" and "&&"
// a single "&".
std::wstring WithoutMnemonics(const std::wstring& caption);

// Clicks the child button of `window` whose caption, read without
// mnemonics, equals `caption` (or with the given id). False when there is
// no such button or it is disabled.
bool ClickButton(HWND window, const std::wstring& caption,
                 ClickMethod method = ClickMethod::ButtonMessage);
bool ClickButtonById(HWND window, int id, ClickMethod method = ClickMethod::ButtonMessage);

// Replaces the contents of the edit control `id` as a paste would: the
// control notifies its parent with EN_CHANGE. Returns once it has.
bool SetEditText(HWND window, int id, const std::wstring& text);

// Position of the trackbar `id`; nullopt when there is no such control or
// it does not answer.
std::optional<int> TrackbarPosition(HWND window, int id);
// Moves the horizontal trackbar `id` to `position` and tells its parent as
// a drag of the thumb would (WM_HSCROLL with TB_THUMBPOSITION, then
// TB_ENDTRACK). Returns once the parent has handled both.
bool MoveTrackbar(HWND window, int id, int position);

// Types `text` into the edit control `id` key by key, as a user would after
// selecting its contents: the old text goes with the first character (an
// empty text deletes it). The keys are posted; wait for their effect.
bool TypeIntoEdit(HWND window, int id, const std::wstring& text);

// Presses and releases a key on `control` (posted, so the dialog's own
// keyboard handling sees it, e.g. Enter for the default button). True once
// the key down is posted and either the key up is too or the key down has
// already ended the window.
bool PressKey(HWND control, UINT virtualKey);

// Drags the thumb of the horizontal trackbar `id` with the mouse to the
// place of `position` (press on the thumb, move, release; posted). Where
// the thumb lands is the trackbar's own rounding: read it back.
bool DragTrackbarThumb(HWND window, int id, int position);

// Mouse input to `window` at client coordinates (posted).
bool PostMouse(HWND window, UINT message, POINT client, WPARAM keys = 0);
// The wheel over `window` at client coordinates, `delta` in the system's
// units (120 a notch, positive away from the user; posted).
bool PostWheel(HWND window, POINT client, int delta);

// Asks `window` to close, as its close box would (posted WM_CLOSE).
bool RequestClose(HWND window);

// Runs `work` on the thread of `window` and waits for it (bounded); false
// when the window is gone or its thread does not answer. A window of
// another process has `work` run here. What reads the screen goes through
// here: in one process, Wine's screen reads share one display connection
// with the window's own drawing, and Xlib can deadlock when two threads
// use it at once.
bool CallOnWindowThread(HWND window, const std::function<void()>& work);

// Keeps a window on screen for QUILLANTRIX_GUI_PAUSE_MS milliseconds (0
// when unset) before a test drives it, so a person or a screenshot can
// see it.
void PauseForObserver();

}  // namespace winsupport

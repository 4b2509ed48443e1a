/*
 * Finds, reads and drives windows from a test. WaitUntil polls a condition while pumping the
 * calling thread's messages, and the window searches build on it by enumerating top-level windows
 * against a WindowQuery. Reads use SendMessageTimeout, or calls that send nothing, so a hung
 * window yields an empty answer instead of a stuck test. Clicks, keys and mouse input are posted,
 * while the edit and trackbar setters are sent. CallOnWindowThread runs a function on the thread
 * that owns a window, through a call-window hook and a registered message.
 */
#include "window_driver.h"

#include <commctrl.h>

#include <cwchar>
#include <thread>

namespace winsupport {
namespace {

constexpr milliseconds kPollInterval{20};

// SendMessage with a bounded wait; nullopt when the window is gone, hung or
// too slow.
std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    const LRESULT sent = ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                               static_cast<UINT>(kMessageTimeout.count()), &answer);
    // SendMessageTimeoutW returns 0 on timeout, on a hung window and on failure. The window
    // procedure's own answer comes back through `answer`, which may itself be 0.
    if (sent == 0) return std::nullopt;
    return static_cast<LRESULT>(answer);
}

// Waits for `interval` while handling this thread's messages, so that
// windows the waiting thread owns (a test's stand-in for a host window, say)
// keep answering the windows under test.
void PumpMessagesFor(milliseconds interval) {
    const auto until = std::chrono::steady_clock::now() + interval;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        const auto left =
            std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        // With no handles, MsgWaitForMultipleObjects sleeps until input arrives or the time left
        // runs out. The loop then dispatches and checks the clock again, so one interval may pass
        // as several short waits.
        if (left.count() <= 0) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()),
                                    QS_ALLINPUT);
    }
}

bool SameClass(const std::wstring& actual, const std::wstring& wanted) {
    return ::_wcsicmp(actual.c_str(), wanted.c_str()) == 0;
}

// The title as the window manager keeps it, read without a message to the
// window: a search must not wait on a window whose thread is busy.
std::wstring StoredTitle(HWND window) {
    wchar_t title[512] = {};
    const int length = ::InternalGetWindowText(window, title, 512);
    return std::wstring(title, length > 0 ? length : 0);
}

bool Matches(HWND window, const WindowQuery& query) {
    DWORD processId = 0;
    const DWORD threadId = ::GetWindowThreadProcessId(window, &processId);
    // A zero id, an empty string or a false visibleOnly leaves that test out. The title is
    // compared last.
    if (query.processId != 0 && processId != query.processId) return false;
    if (query.threadId != 0 && threadId != query.threadId) return false;
    if (query.visibleOnly && !::IsWindowVisible(window)) return false;
    if (!query.className.empty() && !SameClass(ClassName(window), query.className)) return false;
    if (!query.title.empty() && StoredTitle(window) != query.title) return false;
    return true;
}

struct Search {
    const WindowQuery* query;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectMatching(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    if (Matches(window, *search->query)) search->found.push_back(window);
    return TRUE;
}

HWND ButtonWhere(HWND window, const std::function<bool(const ControlInfo&)>& wanted) {
    for (const ControlInfo& control : ChildControls(window)) {
        // Returns the first child of class Button, in z-order, that passes `wanted`. Check boxes
        // and radio buttons share that class.
        if (SameClass(control.className, L"Button") && wanted(control)) return control.handle;
    }
    return nullptr;
}

bool Click(HWND button, ClickMethod method) {
    // A disabled button is refused, as a user could not click it either.
    if (button == nullptr || !::IsWindowEnabled(button)) return false;
    // With BM_CLICK the button produces the click itself. Otherwise the BN_CLICKED notification is
    // posted straight to the parent with the button's id and handle.
    if (method == ClickMethod::ButtonMessage) return ::PostMessageW(button, BM_CLICK, 0, 0) != 0;
    const int id = ::GetDlgCtrlID(button);
    return ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(button)) != 0;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the deadline, so a timeout of 0 still checks once: true
        // if it is already met, otherwise false at once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        PumpMessagesFor(kPollInterval);
    }
}

std::vector<HWND> FindTopLevelWindows(const WindowQuery& query) {
    Search search{&query, {}};
    ::EnumWindows(CollectMatching, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForTopLevelWindow(const WindowQuery& query, milliseconds timeout,
                           const std::function<bool()>& giveUp) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const std::vector<HWND> windows = FindTopLevelWindows(query);
            // Takes the first match in EnumWindows order, which lists top-level windows from the
            // top of the z-order.
            if (!windows.empty()) found = windows.front();
            // An unset giveUp never gives up. A set one lets the wait end early with nullptr, for
            // example once the process that should open the window has exited.
            return found != nullptr || (giveUp && giveUp());
        },
        timeout);
    // WaitUntil's result adds nothing here, since found is null exactly when the wait failed or
    // gave up.
    return found;
}

bool WaitUntilGone(HWND window, milliseconds timeout) {
    return WaitUntil([window] { return !::IsWindow(window); }, timeout);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

std::wstring WindowText(HWND window) {
    const std::optional<LRESULT> length = SendBounded(window, WM_GETTEXTLENGTH, 0, 0);
    // A window that does not answer, or that has no text, gives an empty string.
    if (!length || *length <= 0) return {};
    // One more than the length, for the terminator WM_GETTEXT writes. For 'OK', the length is 2,
    // the buffer 3 and the copied count 2.
    std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
    const std::optional<LRESULT> copied =
        SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return {};
    // Trimmed to the characters actually copied, which may be fewer than the reported length.
    text.resize(static_cast<size_t>(*copied));
    return text;
}

std::vector<ControlInfo> ChildControls(HWND window) {
    std::vector<ControlInfo> controls;
    // Lists only direct children, from the top of their z-order down; controls inside a child
    // window are not listed.
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ControlInfo info;
        info.handle = child;
        info.className = ClassName(child);
        info.id = ::GetDlgCtrlID(child);
        // Each child's text is read with a bounded message, so one hung control gives empty text
        // rather than a stuck search.
        info.text = WindowText(child);
        info.style = ::GetWindowLongW(child, GWL_STYLE);
        info.visible = (info.style & WS_VISIBLE) != 0;
        info.enabled = ::IsWindowEnabled(child) != 0;
        controls.push_back(std::move(info));
    }
    return controls;
}

HWND ControlById(HWND window, int id) {
    return ::GetDlgItem(window, id);
}

std::optional<std::wstring> ControlText(HWND window, int id) {
    HWND control = ControlById(window, id);
    // nullopt for a missing control, to tell it apart from a control whose text is empty.
    if (control == nullptr) return std::nullopt;
    return WindowText(control);
}

std::wstring WithoutMnemonics(const std::wstring& caption) {
    std::wstring plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == L'&') {
            // The next character is shown as it is: underlined, or a
            // literal '&' after "&&". A trailing '&' shows nothing.
            if (++i == caption.size()) break;
        }
        plain += caption[i];
    }
    return plain;
}

bool ClickButton(HWND window, const std::wstring& caption, ClickMethod method) {
    // Compared after stripping mnemonics, so 'Apply' finds a button captioned '&Apply', and
    // '&Apply' finds nothing.
    return Click(ButtonWhere(window,
                             [&](const ControlInfo& control) {
                                 return WithoutMnemonics(control.text) == caption;
                             }),
                 method);
}

bool ClickButtonById(HWND window, int id, ClickMethod method) {
    return Click(ButtonWhere(window, [id](const ControlInfo& control) { return control.id == id; }),
                 method);
}

bool SetEditText(HWND window, int id, const std::wstring& text) {
    HWND edit = ControlById(window, id);
    if (edit == nullptr) return false;
    const std::optional<LRESULT> done =
        SendBounded(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // WM_SETTEXT answers nonzero on success; a failed or timed-out send gives false.
    return done && *done != 0;
}

std::optional<int> TrackbarPosition(HWND window, int id) {
    HWND trackbar = ControlById(window, id);
    if (trackbar == nullptr) return std::nullopt;
    const std::optional<LRESULT> position = SendBounded(trackbar, TBM_GETPOS, 0, 0);
    if (!position) return std::nullopt;
    return static_cast<int>(*position);
}

bool MoveTrackbar(HWND window, int id, int position) {
    HWND trackbar = ControlById(window, id);
    if (trackbar == nullptr) return false;
    // Setting the position by message tells the parent nothing. So the two notifications that end
    // a drag follow: TB_THUMBPOSITION with the position, then TB_ENDTRACK, and each must be
    // delivered. Only WM_HSCROLL is sent, as for a horizontal trackbar.
    if (!SendBounded(trackbar, TBM_SETPOS, TRUE, position)) return false;
    const LPARAM from = reinterpret_cast<LPARAM>(trackbar);
    HWND parent = ::GetParent(trackbar);
    return SendBounded(parent, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), from) &&
           SendBounded(parent, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), from);
}

bool TypeIntoEdit(HWND window, int id, const std::wstring& text) {
    HWND edit = ControlById(window, id);
    if (edit == nullptr) return false;
    // Selects all of the text first, so the typed characters replace it.
    if (!SendBounded(edit, EM_SETSEL, 0, -1)) return false;
    if (text.empty()) return PressKey(edit, VK_DELETE);
    // Each character is posted as WM_CHAR with a repeat count of 1. Posting only queues it, so the
    // edit changes later.
    for (wchar_t c : text)
        if (!::PostMessageW(edit, WM_CHAR, c, 1)) return false;
    return true;
}

bool PressKey(HWND control, UINT virtualKey) {
    // The scan code sits in bits 16 to 23 and the repeat count of 1 in the low word. For the key
    // up, bits 30 and 31 also mark the key as previously down and now released.
    const LPARAM scan = LPARAM(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    if (!::PostMessageW(control, WM_KEYDOWN, virtualKey, scan | 1)) return false;
    // The window's thread may take the key down before the key up is
    // posted: a key that ends the window (Enter, Escape) leaves nothing to
    // post the key up to, and was pressed all the same.
    return ::PostMessageW(control, WM_KEYUP, virtualKey, scan | 1 | (LPARAM(3) << 30)) || !::IsWindow(control);
}

bool DragTrackbarThumb(HWND window, int id, int position) {
    HWND trackbar = ControlById(window, id);
    if (trackbar == nullptr) return false;
    RECT thumb{}, channel{};
    if (!SendBounded(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb)) ||
        !SendBounded(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel)))
        return false;
    const std::optional<LRESULT> low = SendBounded(trackbar, TBM_GETRANGEMIN, 0, 0);
    const std::optional<LRESULT> high = SendBounded(trackbar, TBM_GETRANGEMAX, 0, 0);
    // A missing or empty range leaves no place to aim at.
    if (!low || !high || *high <= *low) return false;
    // The thumb's centre travels the channel less half a thumb at each end.
    const int half = (thumb.right - thumb.left) / 2;
    // For example, a channel from 10 to 210 with a thumb 10 wide gives half 5, from 15 and to 205.
    const int from = channel.left + half, to = channel.right - half;
    const POINT press{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // The position is mapped linearly onto that span, using long long so the product cannot
    // overflow. A range of 0 to 200 and position 100 give 15 + 100 * 190 / 200 = 110.
    const POINT target{from + int((long long)(position - *low) * (to - from) / (*high - *low)), press.y};
    // Presses at the thumb's centre, moves halfway, moves to the target and releases. All four
    // messages are posted in that order in client coordinates.
    return PostMouse(trackbar, WM_LBUTTONDOWN, press, MK_LBUTTON) &&
           PostMouse(trackbar, WM_MOUSEMOVE, POINT{(press.x + target.x) / 2, press.y}, MK_LBUTTON) &&
           PostMouse(trackbar, WM_MOUSEMOVE, target, MK_LBUTTON) && PostMouse(trackbar, WM_LBUTTONUP, target);
}

bool PostMouse(HWND window, UINT message, POINT client, WPARAM keys) {
    return ::PostMessageW(window, message, keys, MAKELPARAM(client.x, client.y)) != 0;
}

bool PostWheel(HWND window, POINT client, int delta) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, and takes the
    // signed delta in the high word of wParam.
    return ::PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, short(delta)), MAKELPARAM(screen.x, screen.y)) != 0;
}

namespace {

// Runs the work a message of this kind carries, on the thread that
// receives it, before the window procedure sees it.
UINT RunMessage() {
    // Registered once per process; the same name gives the same number in every process of the
    // session.
    static const UINT message = ::RegisterWindowMessageW(L"winsupport.CallOnWindowThread");
    return message;
}

LRESULT CALLBACK RunOnReceipt(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // Both the message and wParam must carry the registered number before lParam is taken as a
    // pointer to the work.
    if (code == HC_ACTION && sent->message == RunMessage() && sent->wParam == RunMessage())
        (*reinterpret_cast<const std::function<void()>*>(sent->lParam))();
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool CallOnWindowThread(HWND window, const std::function<void()>& work) {
    DWORD process = 0;
    const DWORD thread = ::GetWindowThreadProcessId(window, &process);
    if (thread == 0) return false;
    // Another process draws over a display connection of its own.
    if (thread == ::GetCurrentThreadId() || process != ::GetCurrentProcessId()) {
        work();
        return true;
    }
    // The hook is set on the window's thread only; a null module suffices because that thread
    // belongs to this process. It runs the work when the send below reaches that thread.
    HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, RunOnReceipt, nullptr, thread);
    if (hook == nullptr) return false;
    // Returns once the receiving thread has handled the message, or after the bounded timeout.
    // True only when the send completed.
    const bool ran = SendBounded(window, RunMessage(), RunMessage(), reinterpret_cast<LPARAM>(&work)).has_value();
    ::UnhookWindowsHookEx(hook);
    return ran;
}

bool RequestClose(HWND window) {
    // Posted, so true means only that WM_CLOSE was queued; WaitUntilGone tells when the window is
    // actually gone.
    return ::PostMessageW(window, WM_CLOSE, 0, 0) != 0;
}

void PauseForObserver() {
    wchar_t value[32] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"QUILLANTRIX_GUI_PAUSE_MS", value, 32);
    // An unset variable gives 0, and a value too long for the buffer gives the size it would need,
    // 32 or more; neither one pauses.
    if (length == 0 || length >= 32) return;
    const long pause = std::wcstol(value, nullptr, 10);
    // A value that is not a positive number parses to 0 or less and gives no pause. A value of
    // 1500 pauses for 1.5 seconds.
    if (pause > 0) std::this_thread::sleep_for(milliseconds(pause));
}

}  // namespace winsupport

// Every Win32 message of the parameter dialog, translated into the shared
// dialog and preview operations; the window object carries out what they
// ask. Nothing raised inside ever reaches the system's dialog manager.
#include "dissolve_proc.h"

#include <windowsx.h>

#include <memory>

#include "../../persist/settings_messages.h"
#include "../../plugin/host_result_codes.h"
#include "../../plugin/plugin_globals.h"
#include "../dialog_operations.h"
#include "error_box.h"
#include "win_dialog_window.h"

namespace {

// The one dialog a process shows at a time.
std::unique_ptr<WinDialogWindow> gDialogWindow;
ErrorBoxSink gErrorBoxes;
// Messages of the dialog being handled: more than one while a file chooser
// or a message box runs its own message loop inside a handler.
int gHandlersRunning = 0;
// The dialog was destroyed; its window object goes once no handler that
// may still use it is running. (Its owner can destroy it while a chooser
// is open; the handler that opened the chooser then carries on with it.)
bool gDialogDestroyed = false;

VPoint PointOf(LPARAM lParam) { return VPoint{GET_Y_LPARAM(lParam), GET_X_LPARAM(lParam)}; }

// BeginPaint's device context, ended however the painting ends: a failure
// in the preview must not leave the window's paint unfinished.
class PaintSession {
public:
    explicit PaintSession(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintSession() {
        if (dc_ != nullptr) EndPaint(window_, &paint_);
    }
    PaintSession(const PaintSession&) = delete;
    PaintSession& operator=(const PaintSession&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

void PaintDialog(WinDialogWindow& window) {
    PaintSession session(window.handle());
    HDC dc = session.dc();
    if (dc == nullptr) return;
    if (gResult != nullptr && *gResult == noErr) {
        const proxyPaint painted = winPaintProxy(window, dc);
        for (int i = 0; i < painted.uncoveredCount; ++i) {
            const VRect& u = painted.uncovered[i];
            const RECT r{u.left, u.top, u.right, u.bottom};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        gDialogWindow = std::make_unique<WinDialogWindow>(dialog);
        gDialogDestroyed = false;
        gSettingsMessageSink = &gErrorBoxes;
        forgetPaintedProxy();
        // The preview is painted by WM_PAINT once the dialog shows.
        return initDialogWin(*gDialogWindow);
    }
    if (!gDialogWindow || gDialogWindow->handle() != dialog) return FALSE;
    WinDialogWindow& window = *gDialogWindow;
    switch (message) {
        case WM_PAINT:
            PaintDialog(window);
            return FALSE;
        case WM_SYSCOLORCHANGE:
            // Common controls learn of new system colours only from the
            // top-level window they are in.
            EnumChildWindows(
                dialog,
                [](HWND child, LPARAM) -> BOOL {
                    SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
                    return TRUE;
                },
                0);
            applyBitmapRule(window);
            return TRUE;
        case WM_NOTIFY:
            return processDialogNotifyWin(window, int32_t(reinterpret_cast<const NMHDR*>(lParam)->idFrom));
        case WM_COMMAND:
            return processDialogCommandWin(window, LOWORD(wParam), HIWORD(wParam));
        case WM_SIZING: {
            RECT* proposed = reinterpret_cast<RECT*>(lParam);
            VRect r{proposed->top, proposed->left, proposed->bottom, proposed->right};
            if (winProxySizing(int32_t(wParam), r)) *proposed = RECT{r.left, r.top, r.right, r.bottom};
            return TRUE;
        }
        case WM_SIZE:
            winProxySizeChanged(window);
            return FALSE;
        case WM_LBUTTONDOWN:
            winProxyButtonDown(window, PointOf(lParam));
            return FALSE;
        case WM_MOUSEMOVE:
            winProxyMouseMove(window, PointOf(lParam));
            return FALSE;
        case WM_LBUTTONUP:
            winProxyButtonUp(window, PointOf(lParam));
            return FALSE;
        case WM_MOUSEWHEEL:
            winProxyMouseWheel(window, PointOf(lParam), GET_WHEEL_DELTA_WPARAM(wParam));
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) winProxyDragEnds();
            return FALSE;
        case WM_KILLFOCUS:
        case WM_CAPTURECHANGED:
        case WM_NCLBUTTONUP:
        case WM_MOUSELEAVE:
        case WM_NCMOUSELEAVE:
            winProxyDragEnds();
            return FALSE;
        case WM_DESTROY:
            // However the dialog ends (OK, Cancel, the system menu, a failed
            // initialisation), its preview buffers and tables go with it.
            dialogEnded();
            if (gSettingsMessageSink == &gErrorBoxes) gSettingsMessageSink = nullptr;
            gDialogDestroyed = true;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK DissolveProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // An exception stops here: the preview stops refreshing as after a host
    // error and the dialog stays open for OK or Cancel.
    ++gHandlersRunning;
    const INT_PTR answer = guardedDialogCall(INT_PTR(message == WM_INITDIALOG ? FALSE : TRUE),
                                             [&] { return HandleMessage(window, message, wParam, lParam); });
    --gHandlersRunning;
    // A failure while the dialog was destroyed must still let it go.
    if (message == WM_DESTROY && gDialogWindow && gDialogWindow->handle() == window) gDialogDestroyed = true;
    if (gDialogDestroyed && gHandlersRunning == 0) {
        gDialogWindow.reset();
        gDialogDestroyed = false;
    }
    return answer;
}

#include "windowing_check.h"

#include <windows.h>

namespace winsupport {

std::string WindowingUnavailableReason() {
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"windowing probe", WS_OVERLAPPEDWINDOW, 0, 0,
                                   16, 16, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (probe != nullptr) {
        ::DestroyWindow(probe);
        return {};
    }
    const DWORD error = ::GetLastError();
    char display[256] = {};
    const DWORD length = ::GetEnvironmentVariableA("DISPLAY", display, sizeof display);
    std::string reason = "cannot open a window (CreateWindowEx failed, error " +
                         std::to_string(error) + "); ";
    if (length == 0 || length >= sizeof display)
        reason += "DISPLAY is not set: under Wine run GUI tests on an X display, "
                  "e.g. tools/with-xvfb.sh ctest -L gui";
    else
        reason += "the X display " + std::string(display) + " may not be reachable";
    return reason;
}

}  // namespace winsupport

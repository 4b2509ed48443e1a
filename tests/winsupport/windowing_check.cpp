/*
 * Tries to open a small top-level probe window and destroys it at once when that works, returning
 * an empty string. Otherwise it builds a message from the failure's error code, whether ntdll
 * exports Wine's version function, and the DISPLAY variable.
 */
#include "windowing_check.h"

#include <windows.h>

namespace winsupport {
namespace {

// Treats the process as running under Wine when ntdll exports wine_get_version.
bool RunningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

std::string WindowingUnavailableReason() {
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"windowing probe", WS_OVERLAPPEDWINDOW, 0, 0, 16,
                                   16, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (probe != nullptr) {
        ::DestroyWindow(probe);
        return {};
    }
    // Read right after the failed create, before other calls can overwrite it.
    const DWORD error = ::GetLastError();
    char display[256] = {};
    // Zero means DISPLAY is unset; a value of 256 characters or more returns the needed size
    // instead and is reported as unset too.
    const DWORD length = ::GetEnvironmentVariableA("DISPLAY", display, sizeof display);
    std::string reason =
        "cannot open a window (CreateWindowEx failed, error " + std::to_string(error) + "); ";
    if (!RunningUnderWine())
        reason += "this session has no desktop to open windows on";
    else if (length == 0 || length >= sizeof display)
        reason +=
            "DISPLAY is not set: under Wine run GUI tests on an X display, "
            "e.g. tools/with-xvfb.sh ctest -L gui";
    else
        reason += "either the X display " + std::string(display) +
                  " is not reachable, or this Wine prefix's wineserver was started by a "
                  "program without a display and keeps every program it serves without "
                  "one: let it end (wineserver -w) or stop it (wineserver -k), with the "
                  "same WINEPREFIX, and run again";
    return reason;
}

}  // namespace winsupport

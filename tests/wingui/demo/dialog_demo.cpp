// For the demo: runs `quillantrix.exe apply IN OUT --dialog`, moves a few
// sliders and zooms in as a user would, saves a screenshot of the dialog
// and presses OK, so that the graded file is written.
//
//   dialog_demo TOOL.exe IN OUT SCREENSHOT.png [more apply options]
#include <windows.h>

#include <cstdio>
#include <string>

#include "winsupport/screen_capture.h"
#include "winsupport/window_driver.h"

namespace {

using namespace std::chrono_literals;
using winsupport::WaitUntil;

std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

int Fail(const char* what) {
    std::fprintf(stderr, "dialog_demo: %s\n", what);
    return 1;
}

RECT PreviewArea(HWND dialog) {
    RECT r{};
    ::GetWindowRect(winsupport::ControlById(dialog, 900), &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return Fail("usage: dialog_demo TOOL.exe IN OUT SCREENSHOT.png [apply options]");
    std::wstring command = L"\"" + Wide(argv[1]) + L"\" apply \"" + Wide(argv[2]) + L"\" \"" + Wide(argv[3]) +
                           L"\" --dialog";
    for (int i = 5; i < argc; ++i) command += L" \"" + Wide(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION tool{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &tool))
        return Fail("cannot start the tool");
    auto ended = [&tool] { return ::WaitForSingleObject(tool.hProcess, 0) == WAIT_OBJECT_0; };

    winsupport::WindowQuery query;
    query.title = L"Quillantrix";
    query.className = L"#32770";
    query.processId = tool.dwProcessId;
    HWND dialog = winsupport::WaitForTopLevelWindow(query, 60s, ended);
    if (dialog == nullptr) return Fail("the tool showed no dialog");
    // On any failure from here on the dialog is cancelled, so that the tool
    // ends and leaves nothing behind.
    auto cancel = [&](const char* what) {
        winsupport::PressKey(dialog, VK_ESCAPE);
        WaitUntil(ended, 60s);
        return Fail(what);
    };

    // A livelier grade: brightness and saturation typed, contrast keyed up
    // fifteen steps.
    winsupport::TypeIntoEdit(dialog, 22, L"1.12");
    winsupport::TypeIntoEdit(dialog, 52, L"1.35");
    for (int i = 0; i < 15; ++i) winsupport::PressKey(winsupport::ControlById(dialog, 31), VK_RIGHT);
    if (!WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 51) == 135 &&
                                winsupport::TrackbarPosition(dialog, 31) == 15; },
                   20s))
        return cancel("the sliders did not follow");

    // One notch of the wheel over the preview zooms in.
    const RECT area = PreviewArea(dialog);
    const winsupport::Capture fitted = winsupport::CaptureClientArea(dialog, area);
    winsupport::PostWheel(dialog, POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 120);
    if (!WaitUntil([&] { return winsupport::CaptureClientArea(dialog, area).rgb != fitted.rgb; }, 20s))
        return cancel("the preview did not zoom");
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (!winsupport::SavePng(winsupport::CaptureWindow(dialog), argv[4])) return cancel("cannot save the screenshot");

    winsupport::ClickButtonById(dialog, IDOK);
    if (!WaitUntil(ended, 60s)) return Fail("the tool did not finish after OK");
    DWORD code = 1;
    ::GetExitCodeProcess(tool.hProcess, &code);
    ::CloseHandle(tool.hThread);
    ::CloseHandle(tool.hProcess);
    return int(code);
}

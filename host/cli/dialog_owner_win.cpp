#include <windows.h>

#include <stdexcept>

#include "dialog_owner.h"

namespace qcli {

namespace {

constexpr wchar_t kClassName[] = L"QuillantrixToolWindow";

// No message is handled here; every message gets the default handling, since the window only owns
// the dialog.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// An empty reason tells callers that this build can show the dialog.
std::string DialogUnavailableReason() { return {}; }

struct DialogOwner::Window {
    HWND handle = nullptr;
};

// Registers a window class, then creates a window from it; either failure throws with the last
// Windows error code. The destructor destroys the window, and handle gives its HWND as an integer
// for platformData.
DialogOwner::DialogOwner() : window_(std::make_unique<Window>()) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &OwnerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A second owner in the same process finds the class registered.
    if (RegisterClassW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot open a window for the filter's dialog (error " +
                                 std::to_string(GetLastError()) + "); is a display available?");
    // The style lacks WS_VISIBLE and the window is never shown, so it stays hidden behind the
    // dialog it owns.
    window_->handle = CreateWindowExW(0, kClassName, L"quillantrix", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
    if (window_->handle == nullptr)
        throw std::runtime_error("cannot open a window for the filter's dialog (error " +
                                 std::to_string(GetLastError()) + "); is a display available?");
}

DialogOwner::~DialogOwner() {
    if (window_ && window_->handle != nullptr) DestroyWindow(window_->handle);
}

intptr_t DialogOwner::handle() const { return reinterpret_cast<intptr_t>(window_->handle); }

}  // namespace qcli

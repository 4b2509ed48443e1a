// The Windows dialog: the modal dialog box on DISSOLVEDIALOG, owned by the
// host's window that platformData names.
#include <windows.h>
#include <commctrl.h>

#include "../../plugin/plugin_globals.h"
#include "../DoUI.h"
#include "../dialog_lifecycle.h"
#include "dissolve_proc.h"

namespace {

// The module's own instance: its resources hold the template.
HINSTANCE ModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleInstance), &module);
    return module;
}

HWND HostWindow() {
    if (gFilterRecord == nullptr || gFilterRecord->platformData == nullptr) return nullptr;
    return reinterpret_cast<HWND>(static_cast<const PlatformData*>(gFilterRecord->platformData)->hwnd);
}

}  // namespace

bool DoUI() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    const INT_PTR result = DialogBoxParamA(ModuleInstance(), "DISSOLVEDIALOG", HostWindow(), &DissolveProc, 0);
    // Whatever ended the dialog, nothing of its preview outlives it.
    dialogEnded();
    return result == IDOK;
}

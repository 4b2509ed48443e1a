// The Windows About box: a standard message box titled "About".
#include <windows.h>

#include "../resources/plugin_identity.h"
#include "plugin_handlers.h"

void DoAbout() {
    MessageBoxA(nullptr, QUILLANTRIX_ABOUT_TEXT "\n\n" QUILLANTRIX_WEB_ADDRESS, "About",
                MB_OK | MB_TASKMODAL);
}

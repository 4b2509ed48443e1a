#include "error_box.h"

#include <windows.h>

void ErrorBoxSink::showSettingsMessage(const char* message) {
    // Task-modal: the dialog waits until the box is dismissed.
    MessageBoxA(nullptr, message, "Error", MB_OK | MB_TASKMODAL);
}

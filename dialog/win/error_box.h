// The settings file's messages on Windows: a message box owned by no
// window, titled "Error", with an OK button.
#pragma once

#include "../../persist/settings_messages.h"

class ErrorBoxSink : public SettingsMessageSink {
public:
    void showSettingsMessage(const char* message) override;
};

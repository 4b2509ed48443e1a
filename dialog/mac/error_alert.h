// The macOS build's messages: a movable note alert with the message, or a
// line on the standard error stream when no alert can be made.
#pragma once

#include "../../persist/settings_messages.h"
#include "carbon_api.h"

// Shows message (looked up as a key in the host application's
// localisations) unless errorCode is 0.
void doErrorAlert(OSStatus errorCode, const char* message);
// The same with the code 8999, for steps without a platform code.
void doErrorAlert(const char* message);

// The settings file's messages shown as alerts for as long as it exists.
class AlertMessagesInUse : private SettingsMessageSink {
public:
    AlertMessagesInUse();
    ~AlertMessagesInUse() override;
    AlertMessagesInUse(const AlertMessagesInUse&) = delete;
    AlertMessagesInUse& operator=(const AlertMessagesInUse&) = delete;

private:
    void showSettingsMessage(const char* message) override;
    SettingsMessageSink* previous_;
};

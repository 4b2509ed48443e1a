/*
 * Shows messages as movable note alerts and, for as long as an AlertMessagesInUse lives, sends the
 * settings file's messages to them.
 */
#include "error_alert.h"

#include <cstdio>

#include "cf_holder.h"
#include "file_paths.h"

void doErrorAlert(OSStatus errorCode, const char* message) {
    // A null message shows nothing as well.
    if (errorCode == noErr || message == nullptr) return;
    CFHolder<CFStringRef> key(CFStringCreateWithCString(kCFAllocatorDefault, message, kCFStringEncodingUTF8));
    CFHolder<CFStringRef> text(key ? CFCopyLocalizedString(key.get(), nullptr) : nullptr);
    // The text is shown as it is: a translation is never used as a format.
    AlertStdCFStringAlertParamRec params;
    GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    params.movable = true;
    DialogRef alert = nullptr;
    // If the string, its localisation or the alert cannot be made, the stderr line is written
    // instead. Otherwise RunStandardAlert waits until the note is dismissed.
    if (!text || CreateStandardAlert(kAlertNoteAlert, text.get(), nullptr, &params, &alert) != noErr ||
        alert == nullptr) {
        std::fputs("Cannot create alert!\n", stderr);
        return;
    }
    DialogItemIndex itemHit = 0;
    RunStandardAlert(alert, nullptr, &itemHit);
}

void doErrorAlert(const char* message) { doErrorAlert(kNoPlatformStatus, message); }

// Installs itself as the global sink and restores the one it replaced, so nested instances must
// end in reverse order.
AlertMessagesInUse::AlertMessagesInUse() : previous_(gSettingsMessageSink) { gSettingsMessageSink = this; }

AlertMessagesInUse::~AlertMessagesInUse() { gSettingsMessageSink = previous_; }

void AlertMessagesInUse::showSettingsMessage(const char* message) { doErrorAlert(message); }

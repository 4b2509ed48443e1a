/*
 * Defines the message texts and the global sink pointer. raiseSettingsMessage passes a text to the
 * sink that the platform layer installed and does nothing when either the sink or the text is
 * null.
 */
#include "settings_messages.h"

const char* const msgCouldNotOpenForReading =
    "Could not open file.  Note that Unicode characters are not supported.";
const char* const msgNotASettingsFile =
    "Not a valid Quillantrix settings file.  No settings/parameters will be loaded.";
const char* const msgLoadFailedWindows =
    "Error encountered while reading settings.  Any settings/parameters loaded (if any) may be "
    "invalid.";
const char* const msgLoadFailedMac =
    "Error loading parameters from file.  Not all parameters may be loaded.";
const char* const msgCouldNotOpenForWriting =
    "Could not open file for writing.  Note that Unicode characters in the file name are not "
    "supported and read-only files cannot be overwritten.";
const char* const msgSaveFailed =
    "Error writing save file.  It may be read-only or the file name contains Unicode characters.";
const char* const msgNoValidRecord = "Error getting a valid record.";
const char* const msgNoFilePath =
    "Error getting file path.  Note that unicode strings are not supported.";
const char* const msgNoCString = "Error getting file path.  Could not get C String.";
const char* const msgNoPathForCatalogInfo = "Error getting file path to write catalog information.";
const char* const msgCannotSetCatalogInfo = "Error setting catalog information on saved file.";

// Starts null, so any message raised before a platform layer installs a sink is dropped.
SettingsMessageSink* gSettingsMessageSink = nullptr;

void raiseSettingsMessage(const char* message) {
    if (gSettingsMessageSink != nullptr && message != nullptr)
        gSettingsMessageSink->showSettingsMessage(message);
}

// Saving the parameters to a settings file (.qvz) and loading them back,
// shared by both builds. The format is in settings_format.h.
//
// Both routines work through a parameterStructure, so a load changes the
// parameter record itself, one value at a time as the values are read.
// Paths are byte strings in the platform's file system encoding.
#pragma once

#include "../plugin/parameter_structure.h"
#include "settings_format.h"
#include "settings_messages.h"

// Writes the file, replacing an existing one only once the new one is
// complete: on failure an existing file is left exactly as it was. When the
// file cannot be created, the Windows build says so. True when the whole
// file was written.
bool writeParamsToFile(const parameterStructure& params, const char* path,
                       SettingsBuild build = kThisSettingsBuild);

// Reads the file and stores its values through the structure in order.
// A file that cannot be opened (the Windows build says so) or whose header
// does not match (both builds say so) changes nothing. Values read before a
// missing one stay stored; a value that is not a number is stored as 0.0.
// The flag byte is never read back. True only when every value was read
// and every one was a number.
bool loadParamsFromFile(const parameterStructure& params, const char* path,
                        SettingsBuild build = kThisSettingsBuild);

// writeParamsToFile and loadParamsFromFile followed by the build's message
// for a failed save or load, as the dialog's Save and Load buttons use them.
bool saveSettingsFile(const parameterStructure& params, const char* path,
                      SettingsBuild build = kThisSettingsBuild);
bool loadSettingsFile(const parameterStructure& params, const char* path,
                      SettingsBuild build = kThisSettingsBuild);

// Reading without messages and without storing anything (for showing a
// file's contents).
enum settingsReadResult {
    settingsReadDone,        // the header matched; the contents say what else is there
    settingsReadCannotOpen,  // the file cannot be opened for reading
    settingsReadNotSettings, // shorter than the header or a different header
    settingsReadFailed       // the header matched but reading the rest failed
};
settingsReadResult readSettingsFile(const char* path, settingsFileContents* contents);

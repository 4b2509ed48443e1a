// The save and open file choosers of Save Settings and Load Settings: the
// system's common dialogs, found at run time in its common-dialog library.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

enum SettingsChooser { settingsChooserSave, settingsChooserOpen };

// Size of the open-file-name record handed to the choosers: its version
// 4.0 size for this build (76 bytes in 32-bit builds, 136 in 64-bit ones).
// The library refuses a record whose size it does not know.
std::size_t openFileNameRecordSize();

// Runs the chooser modally, owned by the dialog. True when the user
// confirmed a file, whose path is then in `path`; false when the chooser
// was cancelled, failed or cannot be found (the button then acts as if
// cancelled).
bool ChooseSettingsFile(HWND owner, SettingsChooser chooser, std::string& path);

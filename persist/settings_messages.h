// The messages of the settings file and the sink through which they reach
// the user. Each platform layer installs a sink that shows a message its own
// way (a message box titled "Error" on Windows, a note alert on macOS);
// without a sink the messages are dropped.
//
// The two builds do not raise the same messages at the same steps, so the
// routines that raise them take the build whose behaviour they follow; it
// defaults to the build being compiled.
#pragma once

enum SettingsBuild { settingsBuildWindows, settingsBuildMac };

#if defined(_WIN32)
constexpr SettingsBuild kThisSettingsBuild = settingsBuildWindows;
#else
constexpr SettingsBuild kThisSettingsBuild = settingsBuildMac;
#endif

// Texts, shown exactly as written (two blanks after each full stop that
// ends a sentence inside a message).
extern const char* const msgCouldNotOpenForReading;   // Windows only
extern const char* const msgNotASettingsFile;         // both builds
extern const char* const msgLoadFailedWindows;
extern const char* const msgLoadFailedMac;
extern const char* const msgCouldNotOpenForWriting;   // Windows only
extern const char* const msgSaveFailed;               // both builds
// Steps of the macOS file choosers.
extern const char* const msgNoValidRecord;
extern const char* const msgNoFilePath;
extern const char* const msgNoCString;
extern const char* const msgNoPathForCatalogInfo;
extern const char* const msgCannotSetCatalogInfo;

class SettingsMessageSink {
public:
    virtual ~SettingsMessageSink() = default;
    virtual void showSettingsMessage(const char* message) = 0;
};

// The sink in use; null drops the messages. Not owned.
extern SettingsMessageSink* gSettingsMessageSink;

void raiseSettingsMessage(const char* message);

/*
 * Reads and writes settings files on top of the byte format and the whole-file replacement, and
 * decides which messages each build shows. readSettingsFile reads at most settingsReadLimit bytes
 * and decodes them without storing anything. loadParamsFromFile stores the decoded values through
 * the structure's pointers, and writeParamsToFile encodes the values and hands the bytes to
 * replaceFileContents. saveSettingsFile and loadSettingsFile add the general failure message, so a
 * failed Windows load shows two messages: the specific one, then the build's general one.
 */
#include "settings_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "replace_file.h"

namespace {

// Enough for any file either build ever wrote: 84 bytes, or up to 150 with
// every 0x0A stored as two bytes. Longer files are read this far.
constexpr size_t settingsReadLimit = 512;

}  // namespace

settingsReadResult readSettingsFile(const char* path, settingsFileContents* contents) {
    *contents = settingsFileContents();
    if (path == nullptr || *path == '\0') return settingsReadCannotOpen;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return settingsReadCannotOpen;

    std::vector<unsigned char> bytes(settingsReadLimit);
    size_t size = 0;
    // fread may return fewer bytes than asked, so it is repeated until a zero count or the limit;
    // a longer file is cut at 512 bytes.
    while (size < bytes.size()) {
        const size_t count = std::fread(&bytes[size], 1, bytes.size() - size, file);
        size += count;
        if (count == 0) break;
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);

    *contents = decodeSettingsFile(bytes.data(), size);
    // The header is checked before the read error, so a read error that cuts the header reports
    // the file as not a settings file.
    if (!contents->headerValid) return settingsReadNotSettings;
    return readError ? settingsReadFailed : settingsReadDone;
}

bool writeParamsToFile(const parameterStructure& params, const char* path, SettingsBuild build) {
    const std::vector<unsigned char> bytes = encodeSettingsFile(params);
    const replaceFileResult result = replaceFileContents(path, bytes.data(), bytes.size());
    if (result == replaceFileCannotOpen && build == settingsBuildWindows)
        raiseSettingsMessage(msgCouldNotOpenForWriting);
    return result == replaceFileDone;
}

bool loadParamsFromFile(const parameterStructure& params, const char* path, SettingsBuild build) {
    settingsFileContents contents;
    const settingsReadResult result = readSettingsFile(path, &contents);
    if (result == settingsReadCannotOpen) {
        if (build == settingsBuildWindows) raiseSettingsMessage(msgCouldNotOpenForReading);
        return false;
    }
    if (result == settingsReadNotSettings) {
        raiseSettingsMessage(msgNotASettingsFile);
        return false;
    }

    // After a read error, complete starts false, but the values that were decoded are still
    // stored.
    bool complete = result == settingsReadDone;
    const size_t wanted = params.doubleParams.size();
    for (size_t i = 0; i < wanted; ++i) {
        if (int(i) >= contents.valuesPresent) {
            complete = false;  // later values keep what they held
            break;
        }
        double value = contents.values[i];
        // A NaN value is stored as 0.0 and makes the load incomplete, even when all eight values
        // were present.
        if (std::isnan(value)) {
            value = 0.0;
            complete = false;
        }
        // A null pointer skips storing, but its value still counts toward completeness.
        if (params.doubleParams[i] != nullptr) *params.doubleParams[i] = value;
    }
    return complete;
}

bool saveSettingsFile(const parameterStructure& params, const char* path, SettingsBuild build) {
    const bool saved = writeParamsToFile(params, path, build);
    if (!saved) raiseSettingsMessage(msgSaveFailed);
    return saved;
}

bool loadSettingsFile(const parameterStructure& params, const char* path, SettingsBuild build) {
    const bool loaded = loadParamsFromFile(params, path, build);
    if (!loaded)
        raiseSettingsMessage(build == settingsBuildWindows ? msgLoadFailedWindows : msgLoadFailedMac);
    return loaded;
}

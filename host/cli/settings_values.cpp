/*
 * Loads the eight values of a settings file in two passes. First, readSettingsFile classifies the
 * file, counts its values and spots infinities and trailing bytes, each turned into a
 * SettingsFileError or a warning. Then loadParamsFromFile, the plug-in's reader, fills a record
 * that starts from DefaultGUI. When this second pass fails, the count from the first decides
 * whether the message blames missing values or a non-number.
 */
#include "settings_values.h"

#include <cmath>

#include "registry_session.h"

#include "persist/settings_file.h"
#include "plugin/parameter_structure.h"

namespace qcli {

std::string TrailingBytesWarning(const std::string& path) {
    return "'" + path + "' has bytes after the end of the settings; they are ignored";
}

// FourCC codes in the same index order as the values.
const DescriptorKeyID kSettingsValueKeys[kParameterCount] = {
    FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"),
    FourCC("lumC"), FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"),
};

ParameterValues LoadSettingsValues(const std::string& path) {
    settingsFileContents contents;
    switch (readSettingsFile(path.c_str(), &contents)) {
        case settingsReadCannotOpen:
            throw SettingsFileError("cannot open settings file '" + path + "'");
        case settingsReadNotSettings:
            throw SettingsFileError("'" + path + "' is not a Quillantrix settings file");
        case settingsReadFailed:
            throw SettingsFileError("'" + path + "' cannot be read");
        case settingsReadDone:
            break;
    }
    // The plug-in takes an infinity and clamps it; the tool refuses it
    // here as it does on the command line.
    for (int i = 0; i < contents.valuesPresent; ++i)
        if (std::isinf(contents.values[i]))
            throw SettingsFileError("'" + path + "' holds an infinite value (value " + std::to_string(i + 1) +
                                    " of 8)");
    if (contents.trailingBytes) Warn(TrailingBytesWarning(path));
    parameterRecord record{};
    record.values = DefaultGUI;
    parameterStructure params;
    // Pointers into record, registered in the same order Save uses, so record must outlive the
    // load call.
    for (int i = 0; i < kParameterCount; ++i) params.doubleParams.push_back(&record.values.at(i));
    params.byteParams.push_back(&record.entireImage);
    if (!loadParamsFromFile(params, path.c_str(), kThisSettingsBuild)) {
        // Checked first because a short file also makes the load fail. A complete file that still
        // fails must hold a bad value.
        if (contents.valuesPresent < kParameterCount)
            throw SettingsFileError("'" + path + "' holds only " + std::to_string(contents.valuesPresent) +
                                    " of the 8 values");
        throw SettingsFileError("'" + path + "' holds a value that is not a number");
    }
    return record.values;
}

}  // namespace qcli

// quillantrix settings show FILE.qvz | settings save FILE.qvz [options]:
// reading and writing the settings files the dialog's Save and Load
// buttons use.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "commands.h"
#include "exit_codes.h"
#include "persist/settings_file.h"
#include "plugin/parameter_structure.h"
#include "registry_session.h"
#include "settings_values.h"

namespace qcli {

namespace {

// Names in index order, used by the show listing and as the save options' help text. They must
// line up with the options array in AddSettingsCommand and with kSettingsValueKeys.
const char* const kValueNames[kParameterCount] = {
    "brightness", "contrast", "brightAdjust", "saturation",
    "luminance comp", "R luma coef", "G luma coef", "B luma coef",
};

// %.17g prints enough digits that the text reads back as the same double.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

int Show(const std::string& path) {
    settingsFileContents contents;
    // Each read failure exits with the file-error code before anything is printed to standard
    // output.
    switch (readSettingsFile(path.c_str(), &contents)) {
        case settingsReadCannotOpen:
            std::cerr << "quillantrix: cannot open settings file '" << path << "'\n";
            return kExitFileError;
        case settingsReadNotSettings:
            std::cerr << "quillantrix: '" << path << "' is not a Quillantrix settings file\n";
            return kExitFileError;
        case settingsReadFailed:
            std::cerr << "quillantrix: '" << path << "' cannot be read\n";
            return kExitFileError;
        case settingsReadDone:
            break;
    }
    if (contents.trailingBytes) Warn(TrailingBytesWarning(path));
    std::cout << "Settings file: " << path
              << (contents.translatedLineEnds ? " (written with translated line ends)" : "") << "\n";
    // Values past valuesPresent print as "(missing)". A file with 5 values lists 5 numbers and 3
    // such lines.
    for (int i = 0; i < kParameterCount; ++i) {
        std::printf("  %-15s %s\n", kValueNames[i],
                    i < contents.valuesPresent ? Number(contents.values[i]).c_str() : "(missing)");
    }
    // Flushes the printf lines so they come out before the cout lines that follow.
    std::fflush(stdout);
    if (contents.flagPresent)
        std::cout << "  flag byte       " << int(contents.flag) << " (entire image "
                  << (contents.flag ? "on" : "off") << "; written, never read back)\n";
    else
        std::cout << "  flag byte       (missing)\n";
    // A short file is still listed in full, but the exit code marks it as a file error.
    return contents.valuesPresent == kParameterCount ? kExitSuccess : kExitFileError;
}

struct SaveOptions {
    std::string path;
    double values[kParameterCount];
    bool entireImage = false;
};

int Save(const SaveOptions& o) {
    parameterRecord record{};
    for (int i = 0; i < kParameterCount; ++i) {
        // NaN and infinities are refused before anything is written. LoadSettingsValues also
        // refuses infinities when reading.
        if (!std::isfinite(o.values[i])) {
            std::cerr << "quillantrix: --" << kValueNames[i] << " must be a finite number\n";
            return kExitUsage;
        }
        record.values.at(i) = o.values[i];
    }
    record.entireImage = o.entireImage ? 1 : 0;
    parameterStructure params;
    // params holds pointers into record, so record must stay alive until writeParamsToFile
    // returns. The eight doubles go before the flag byte, the same order LoadSettingsValues
    // registers them in.
    for (int i = 0; i < kParameterCount; ++i) params.doubleParams.push_back(&record.values.at(i));
    params.byteParams.push_back(&record.entireImage);
    if (!writeParamsToFile(params, o.path.c_str(), kThisSettingsBuild)) {
        std::cerr << "quillantrix: cannot save settings file '" << o.path
                  << "'; an existing file is unchanged\n";
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace

CommandRunner AddSettingsCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("settings", "Show or write a settings file (.qvz)");
    cmd->require_subcommand(1);
    // Option storage sits behind shared_ptrs because CLI11 binds to it here and the returned
    // runner reads it after this function has returned.
    auto showPath = std::make_shared<std::string>();
    CLI::App* show = cmd->add_subcommand("show", "Print a settings file's values and flag byte");
    show->add_option("FILE", *showPath, "Settings file")->required();

    auto save = std::make_shared<SaveOptions>();
    // Defaults are filled in before the options are added. This lets capture_default_str show them
    // in help, and any option not given keeps its default.
    for (int i = 0; i < kParameterCount; ++i) save->values[i] = DefaultGUI.at(i);
    CLI::App* write = cmd->add_subcommand("save", "Write a settings file from the defaults and the options given");
    write->add_option("FILE", save->path, "Settings file to write")->required();
    const char* const options[kParameterCount] = {
        "--brightness", "--contrast", "--bright-adjust", "--saturation",
        "--luminance-comp", "--r-luma-coef", "--g-luma-coef", "--b-luma-coef",
    };
    for (int i = 0; i < kParameterCount; ++i)
        write->add_option(options[i], save->values[i], kValueNames[i])->capture_default_str();
    write->add_flag("--ignore-selection", save->entireImage, "Set the entire-image flag byte");

    // Returns -1 when neither subcommand ran.
    return [show, write, showPath, save]() {
        if (show->parsed()) return Show(*showPath);
        if (write->parsed()) return Save(*save);
        return -1;
    };
}

}  // namespace qcli

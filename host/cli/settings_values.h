// The eight values of a settings file (.qvz), read through the plug-in's
// own reader, and the descriptor keys they travel under.
#pragma once

#include <stdexcept>
#include <string>

#include "plugin/host_types.h"
#include "plugin/parameter_record.h"

namespace qcli {

// The descriptor keys of the eight values, in index order.
extern const DescriptorKeyID kSettingsValueKeys[kParameterCount];

class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values a settings file holds (the defaults for any it lacks are
// never used: an incomplete file is an error, and so is an infinite
// value). Throws SettingsFileError with one line naming the file and the
// reason; bytes after the end of the settings are warned about.
ParameterValues LoadSettingsValues(const std::string& path);

// The warning for a settings file with bytes after its end.
std::string TrailingBytesWarning(const std::string& path);

}  // namespace qcli

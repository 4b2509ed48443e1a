// Grading one image file: read it, run the filter on it as an image editor
// would, and write the result, which replaces the output only once the
// whole run has succeeded.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "apply_options.h"
#include "image/image_buffer.h"
#include "module/plugin_module.h"
#include "registry_session.h"

namespace qcli {

struct FileResult {
    int exitCode = 0;
    std::string message;  // why it failed, one line without "quillantrix: "
    bool interrupted = false;
    int32_t width = 0, height = 0;
    double readSeconds = 0, filterSeconds = 0, writeSeconds = 0;
    std::optional<qhost::Descriptor> recorded;  // what the filter recorded
};

// Reports the share done of the file's three stages (reading, filtering,
// writing), from 0 to 1.
using FileProgress = std::function<void(double)>;

// The mask file (when maskPath is not empty) applies to every file and
// must match its size; it is read as the filter goes, as the image is.
FileResult ApplyToFile(const qhost::PluginModule& module, const ApplyGrade& grade, const ApplyJob& job,
                       const std::string& maskPath, RegistrySession& registry, const FileProgress& progress);

}  // namespace qcli

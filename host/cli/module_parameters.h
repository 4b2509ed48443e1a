// The filter module named on the command line, loaded before the command
// line is parsed so that its parameters can become options.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "module/parameter_options.h"
#include "module/plugin_module.h"

namespace qcli {

struct ModuleParameters {
    std::string path;                               // the module to use
    std::shared_ptr<qhost::PluginModule> module;    // null when it did not load
    std::string error;                              // why the parameters are unknown
    std::vector<qhost::ParameterOption> parameters;  // in the terminology's order

    bool known() const { return module != nullptr && error.empty(); }
    const qhost::ParameterOption* find(uint32_t key) const;
    // The parameter's name for a key, or an empty string.
    std::string describe(uint32_t key) const;
};

// Finds the last --plugin PATH (or --plugin=PATH) before any "--" (the
// module beside the tool when there is none), loads the module and reads
// its terminology. Option names in `reserved` are not given to parameters.
ModuleParameters LoadModuleParameters(int argc, char** argv, const std::set<std::string>& reserved);

}  // namespace qcli

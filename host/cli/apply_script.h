// The scripting descriptor a run of the tool hands to the filter: the
// items of an action file, if one is given, with the parameters given on
// the command line put over them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scripting/descriptor.h"
#include "module_parameters.h"

namespace qcli {

struct ScriptInputs {
    std::string actionPath;                  // empty: no action file
    std::map<uint32_t, std::string> options;  // parameter options given, by key
    std::vector<std::string> sets;           // --set KEY=VALUE, as given
};

// Throws UsageError for a bad option value or --set, and
// qhost::ActionFileError for an action file that cannot be read or holds
// an item the filter cannot take (a parameter's value of the wrong type).
// Parameters are put in the terminology's order; an item of the action
// file keeps its place when an option overrides it.
qhost::Descriptor BuildScript(const ModuleParameters& module, const ScriptInputs& inputs);

}  // namespace qcli

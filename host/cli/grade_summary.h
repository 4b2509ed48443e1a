// Saying plainly what grade a run applies: the values the filter used and
// where each came from, and values the engine will not take as given.
#pragma once

#include <string>
#include <vector>

#include "apply_options.h"
#include "module_parameters.h"
#include "parameter_ranges.h"

namespace qcli {

// One line per value of the script outside the engine's range, naming the
// value that will be used.
std::vector<std::string> OutOfRangeWarnings(const ModuleParameters& module, const qhost::Descriptor& script);

// "Values used:" and a line per parameter the filter recorded, with its
// source: option, settings file, action, remembered or default.
std::vector<std::string> GradeSummary(const ModuleParameters& module, const qhost::Descriptor& used,
                                      const ApplyGrade& grade);

}  // namespace qcli

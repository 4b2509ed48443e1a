// The tool's subcommands. Each registers its options on the parser and
// returns a function that runs it and gives the exit code (-1 when its
// subcommand was not the one given).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <set>
#include <string>

#include "module_parameters.h"

namespace qcli {

using CommandRunner = std::function<int()>;

CommandRunner AddInfoCommand(CLI::App& app);
// The module's parameters become options of apply; `module` must outlive
// the runner.
CommandRunner AddApplyCommand(CLI::App& app, const ModuleParameters& module);
CommandRunner AddParamsCommand(CLI::App& app, const ModuleParameters& module);
CommandRunner AddRegistryCommand(CLI::App& app, const ModuleParameters& module);
CommandRunner AddSideBySideCommand(CLI::App& app);
CommandRunner AddSettingsCommand(CLI::App& app);

// The names of apply's own options (without dashes), which parameters
// cannot take.
const std::set<std::string>& ApplyOwnOptionNames();

}  // namespace qcli

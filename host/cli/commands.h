// The tool's subcommands. Each registers its options on the parser and
// returns a function that runs it and gives the exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace qcli {

using CommandRunner = std::function<int()>;

CommandRunner AddInfoCommand(CLI::App& app);
CommandRunner AddApplyCommand(CLI::App& app);

}  // namespace qcli

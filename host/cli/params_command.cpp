// quillantrix params: the filter's parameters as its terminology describes
// them, with the option that sets each.
#include <algorithm>
#include <iostream>

#include "commands.h"
#include "scripting/descriptor_text.h"
#include "exit_codes.h"
#include "parameter_ranges.h"
#include "codes/four_cc_text.h"

namespace qcli {

namespace {

// Prints a header row, then one row per parameter in the terminology's order. Each of the first
// five columns is padded to its widest cell plus two spaces, and the description goes last,
// unpadded. A module or terminology that did not load gives its error and kExitPluginError.
int Run(const ModuleParameters& module) {
    if (!module.known()) {
        std::cerr << "quillantrix: " << module.error << "\n";
        return kExitPluginError;
    }
    struct Row {
        std::string name, option, key, type, range, description;
    };
    std::vector<Row> rows = {{"NAME", "OPTION", "KEY", "TYPE", "RANGE", "DESCRIPTION"}};
    for (const qhost::ParameterOption& p : module.parameters) {
        std::string option = p.option;
        // A parameter with no option name shows "--set only" when it has a known type, and "-"
        // when it has none.
        if (option.empty()) option = p.type ? "--set only" : "-";
        std::string type = qhost::KeyText(p.terminologyType);
        // The terminology's type key always appears; the host's type name is added in parentheses
        // when one is known.
        if (p.type) type += std::string(" (") + qhost::TypeName(*p.type) + ")";
        const std::string range = ParameterRangeText(p.key);
        rows.push_back({p.name, option, qhost::KeyText(p.key), type, range.empty() ? "-" : range,
                        ParameterDescription(p.key, p.description)});
    }
    // Only five widths are needed, because the description column is never padded.
    size_t w[5] = {0, 0, 0, 0, 0};
    for (const Row& r : rows) {
        w[0] = std::max(w[0], r.name.size());
        w[1] = std::max(w[1], r.option.size());
        w[2] = std::max(w[2], r.key.size());
        w[3] = std::max(w[3], r.type.size());
        w[4] = std::max(w[4], r.range.size());
    }
    for (const Row& r : rows) {
        auto cell = [](const std::string& s, size_t width) { return s + std::string(width - s.size() + 2, ' '); };
        std::cout << cell(r.name, w[0]) << cell(r.option, w[1]) << cell(r.key, w[2]) << cell(r.type, w[3])
                  << cell(r.range, w[4]) << r.description << "\n";
    }
    return kExitSuccess;
}

}  // namespace

CommandRunner AddParamsCommand(CLI::App& app, const ModuleParameters& module) {
    // The string receives the parsed value only so that --plugin is accepted here. The module in
    // use was already chosen by LoadModuleParameters.
    auto plugin = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("params", "List the filter's parameters and the options that set them");
    // Read before parsing, by LoadModuleParameters; declared for --help.
    cmd->add_option("--plugin", *plugin, "Filter module to load");
    // module is captured by reference; it is main's object, which outlives both parsing and the
    // runners.
    return [cmd, &module]() { return cmd->parsed() ? Run(module) : -1; };
}

}  // namespace qcli

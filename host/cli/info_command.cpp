// quillantrix info: what a filter module says about itself.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "commands.h"
#include "exit_codes.h"
#include "codes/four_cc_text.h"
#include "module/plugin_module.h"

namespace qcli {

namespace {

// Space-separated, two-digit uppercase hex bytes; for example {0x1F, 0x02} gives "0x1F 0x02", and
// an empty vector gives an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s0x%02X", s.empty() ? "" : " ", b);
        s += buf;
    }
    return s;
}

// Reads at most the first two bytes, most significant bit first, so bit b of byte n selects
// kNames[n*8+b]. For example, {0x10, 0x00} sets bit 3 of byte 0 and gives "RGB". Bits whose name
// is empty add nothing, and "none" is returned when no named bit is set.
std::string ModeList(const std::vector<uint8_t>& flags) {
    static const char* kNames[16] = {"Bitmap", "Grayscale", "Indexed", "RGB", "CMYK", "HSL",
                                     "HSB", "Multichannel", "Duotone", "Lab", "", "",
                                     "", "", "", ""};
    std::string s;
    for (size_t byte = 0; byte < flags.size() && byte < 2; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (flags[byte] & (0x80 >> bit) && kNames[byte * 8 + bit][0] != 0)
                s += std::string(s.empty() ? "" : ", ") + kNames[byte * 8 + bit];
    return s.empty() ? "none" : s;
}

// Names for the first seven filter cases, in the module's order; Print labels any later case just
// "case".
const char* kCaseNames[7] = {
    "flat image",
    "flat image with selection",
    "floating selection",
    "editable transparency, no selection",
    "editable transparency, with selection",
    "protected transparency, no selection",
    "protected transparency, with selection",
};

// Only bits 0x02, 0x04 and 0x08 are named, joined with commas; when none of them is set the result
// is "-".
std::string CaseFlags(uint8_t flags) {
    std::string s;
    if (flags & 0x02) s += "blank data";
    if (flags & 0x04) s += std::string(s.empty() ? "" : ", ") + "layer masks";
    if (flags & 0x08) s += std::string(s.empty() ? "" : ", ") + "writes outside selection";
    return s.empty() ? "-" : s;
}

// Builds the whole report in a string stream and writes it to standard output in one piece.
void Print(const qhost::PluginModule& module) {
    const qhost::PluginProperties& p = module.properties();
    std::ostringstream out;
    out << "Module:            " << module.path() << "\n"
        << "Name:              " << p.name << "\n"
        << "Category:          " << p.category << "\n"
        << "Kind:              " << qhost::FourCCText(p.kind) << "\n"
        << "Interface version: " << p.versionMajor << "." << p.versionMinor << "\n";
    for (const auto& entry : p.entryPoints)
        out << "Entry point:       " << entry.second << " (" << qhost::FourCCText(entry.first)
            << ")\n";
    out << "Supported modes:   " << ModeList(p.supportedModes) << " (" << Hex(p.supportedModes)
        << ")\n"
        << "Enable expression: " << p.enableExpression << "\n"
        << "Maximum size:      " << p.maxColumns << " x " << p.maxRows << " pixels\n"
        << "Filter layers:     "
        << (!p.filterLayerSupport.empty() && (p.filterLayerSupport[0] & 0x80) ? "supported"
                                                                               : "not supported")
        << " (" << Hex(p.filterLayerSupport) << ")\n"
        << "Filter case info:\n";
    for (size_t i = 0; i < p.filterCases.size(); ++i) {
        const qhost::FilterCase& c = p.filterCases[i];
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%02X", c.flags);
        // Cases are numbered from 1. The two handling values are cast to int so they print as
        // numbers, and the raw flags are shown in hex beside their names.
        out << "  " << i + 1 << " " << (i < 7 ? kCaseNames[i] : "case") << ": input "
            << int(c.inputHandling) << ", output " << int(c.outputHandling) << ", flags "
            << flags << " (" << CaseFlags(c.flags) << ")\n";
    }
    if (p.terminology) {
        out << "Terminology:       class " << qhost::FourCCText(p.terminology->classID)
            << ", event " << qhost::FourCCText(p.terminology->eventID) << ", resource "
            << p.terminology->terminologyID << "\n"
            << "Scope:             " << p.terminology->scope << "\n";
    }
    std::cout << out.str();
}

}  // namespace

// The path lives in a shared string so the option can keep writing to it after this function
// returns. The runner returns -1 when info was not the chosen subcommand, which makes main try the
// next runner. This command reads --plugin through the parser and loads the module itself, and any
// load failure ends with kExitPluginError.
CommandRunner AddInfoCommand(CLI::App& app) {
    auto plugin = std::make_shared<std::string>(qhost::PluginModule::DefaultPath());
    CLI::App* cmd = app.add_subcommand("info", "Print the filter module's properties");
    cmd->add_option("--plugin", *plugin, "Filter module to load")->capture_default_str();
    return [cmd, plugin]() {
        if (!cmd->parsed()) return -1;
        try {
            qhost::PluginModule module = qhost::PluginModule::Load(*plugin);
            Print(module);
            return kExitSuccess;
        } catch (const qhost::ModuleError& e) {
            std::cerr << "quillantrix: " << e.what() << "\n";
            return kExitPluginError;
        }
    };
}

}  // namespace qcli

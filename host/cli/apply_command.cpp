// quillantrix apply IN OUT: filters an image file as an image editor would
// run the filter, and writes the result only when the whole run succeeded.
// The filter's parameters come from the remembered registry entry, an
// action file and the command line, in that order of precedence (last
// wins); Finish's descriptor can be recorded as an action file.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "scripting/action_file.h"
#include "apply_script.h"
#include "commands.h"
#include "settings_values.h"
#include "scripting/descriptor_text.h"
#include "document/document.h"
#include "exit_codes.h"
#include "module/filter_availability.h"
#include "filter_host.h"
#include "imagefile/image_background_write.h"
#include "imagefile/image_error.h"
#include "imagefile/image_io.h"
#include "interrupt.h"
#include "plugin/host_result_codes.h"
#include "module/plugin_module.h"
#include "progress_bar.h"
#include "registry_session.h"
#include "codes/result_code_text.h"
#include "usage_error.h"

namespace qcli {

namespace {

struct ApplyOptions {
    std::string input;
    std::string output;
    std::string plugin = qhost::PluginModule::DefaultPath();
    std::string tile;
    std::string selection;
    std::string mask;
    bool quiet = false;
    std::string registry;
    bool fresh = false;
    std::string record;
    std::string settingsFile;
    bool trace = false;
    ScriptInputs script;
    // Filled after parsing: the parameter options that were given.
    std::vector<std::pair<uint32_t, CLI::Option*>> parameterOptions;
};

// "256x128" -> width, height.
void ParseTile(const std::string& text, int16_t& width, int16_t& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> extra) || w < 1 || h < 1 ||
        w > 32767 || h > 32767)
        throw UsageError("--tile takes WIDTHxHEIGHT, each 1 to 32767 (got '" + text + "')");
    width = int16_t(w);
    height = int16_t(h);
}

VRect ParseSelection(const std::string& text) {
    long long x = 0, y = 0, w = 0, h = 0;
    char c1 = 0, c2 = 0, c3 = 0, extra = 0;
    std::istringstream in(text);
    if (!(in >> x >> c1 >> y >> c2 >> w >> c3 >> h) || c1 != ',' || c2 != ',' || c3 != ',' ||
        (in >> extra) || x < 0 || y < 0 || w < 1 || h < 1 || x + w > INT32_MAX || y + h > INT32_MAX)
        throw UsageError("--selection takes X,Y,WIDTH,HEIGHT (got '" + text + "')");
    return VRect{int32_t(y), int32_t(x), int32_t(y + h), int32_t(x + w)};
}

// Number of single-character edits between two words.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The arguments the parser did not take, as one message naming the valid
// options; empty when there were none.
std::string UnexpectedArguments(const CLI::App& cmd) {
    const std::vector<std::string> extras = cmd.remaining();
    if (extras.empty()) return {};
    const std::string& first = extras.front();
    if (first.size() < 2 || first[0] != '-')
        return "apply: unexpected argument '" + first + "' (apply takes one input and one output)";
    const std::string name = first.substr(0, first.find('='));
    std::vector<std::string> valid;
    for (const CLI::Option* opt : cmd.get_options()) {
        if (opt->get_positional()) continue;
        for (const std::string& n : opt->get_lnames()) valid.push_back("--" + n);
    }
    std::string closest;
    size_t best = 3;
    for (const std::string& v : valid) {
        const size_t d = EditDistance(name, v);
        if (d < best) {
            best = d;
            closest = v;
        }
    }
    std::string message = "apply: unknown option '" + name + "'";
    if (!closest.empty()) message += " (did you mean " + closest + "?)";
    message += "\nvalid options:";
    for (const std::string& v : valid) message += " " + v;
    return message;
}

// A settings file's eight values go over those of an action file; the
// parameters given on the command line go over both.
void PutSettingsValues(const ApplyOptions& o, qhost::Descriptor& script) {
    const ParameterValues values = LoadSettingsValues(o.settingsFile);
    for (int i = 0; i < kParameterCount; ++i) {
        const DescriptorKeyID key = kSettingsValueKeys[i];
        bool given = false;
        for (const auto& [optionKey, option] : o.parameterOptions)
            given = given || (optionKey == key && option->count() > 0);
        for (const std::string& set : o.script.sets)
            given = given || (set.size() > 4 && set[4] == '=' && qhost::KeyFromText(set.substr(0, 4)) == key);
        if (!given) script.put(qhost::DescriptorItem::Float(key, values.at(i)));
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Milliseconds(double seconds) { return int(seconds * 1000 + 0.5); }

int Run(ApplyOptions& o, const ModuleParameters& preloaded, const CLI::App& cmd) {
    qhost::HostSettings settings;
    // The document is dropped when a run fails, so the host need not keep
    // the originals of the tiles it writes back.
    settings.restoreOnFailure = false;
    // The filter adjusts each pixel where it lies, in the output tile, so
    // its input tiles can be those very rows: no copy of the image is
    // taken tile by tile.
    settings.sharedInputTiles = true;
    try {
        if (!o.tile.empty()) ParseTile(o.tile, settings.tileWidth, settings.tileHeight);
    } catch (const UsageError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitUsage;
    }

    // The module whose parameters became options was loaded before the
    // command line was parsed.
    if (preloaded.module == nullptr || preloaded.path != o.plugin) {
        std::cerr << "quillantrix: " << (preloaded.error.empty() ? "'" + o.plugin + "' was not loaded" : preloaded.error)
                  << "\n";
        return kExitPluginError;
    }
    const qhost::PluginModule& module = *preloaded.module;
    const std::string unexpected = UnexpectedArguments(cmd);
    if (!unexpected.empty() && !preloaded.known()) {
        // Without the terminology, parameter options cannot be told from
        // mistakes.
        std::cerr << "quillantrix: " << preloaded.error << "\n";
        return kExitPluginError;
    }
    if (!unexpected.empty()) {
        std::cerr << "quillantrix: " << unexpected << "\n";
        return kExitUsage;
    }

    qhost::Descriptor script;
    try {
        for (const auto& [key, option] : o.parameterOptions)
            if (option->count() == 0) o.script.options.erase(key);
        if (!preloaded.known() && !o.script.sets.empty()) throw UsageError("--set: " + preloaded.error);
        script = BuildScript(preloaded, o.script);
        if (!o.settingsFile.empty()) PutSettingsValues(o, script);
    } catch (const SettingsFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    } catch (const UsageError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitUsage;
    } catch (const qhost::ActionFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }

    // A registry path that is not a regular file is refused before any
    // work is done.
    std::optional<RegistrySession> registry;
    try {
        registry.emplace(o.registry, o.fresh);
    } catch (const qhost::RegistryFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }

    qhost::Document doc;
    const auto readStarted = std::chrono::steady_clock::now();
    try {
        doc = qhost::MakeDocument(qhost::ReadImage(o.input));
        if (!o.selection.empty()) doc.selection = qhost::RectangleSelection(doc, ParseSelection(o.selection));
        if (!o.mask.empty()) {
            if (doc.selection) throw UsageError("--selection and --mask cannot be combined");
            doc.selection = qhost::MaskSelection(doc, qhost::ReadImage(o.mask));
        }
    } catch (const UsageError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitUsage;
    } catch (const qhost::ImageFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: '" << o.input << "': " << e.what() << "\n";
        return kExitFileError;
    }

    const double readSeconds = SecondsSince(readStarted);

    std::string unavailable = qhost::FilterUnavailableReason(module.properties(), doc);
    if (!unavailable.empty()) {
        std::cerr << "quillantrix: '" << o.input << "': " << unavailable << "\n";
        return kExitFileError;
    }

    // The result is written while the filter runs, each part as soon as the
    // filter has moved past it, and takes the output's name only once the
    // whole run has succeeded.
    std::optional<qhost::BackgroundImageWrite> output;
    try {
        output.emplace(o.output, doc.image);
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }

    qhost::FilterHost host(module.entry(), settings);
    host.registry().entries() = registry->entries();
    // A run from the tool is never interactive: the descriptor (empty when
    // no parameter is given) comes with the play setting "no dialog".
    host.SetScript(script, plugInDialogDontDisplay);

    if (o.trace) host.trace().setSink([](const std::string& line) { std::cerr << "trace: " << line << "\n"; });

    InterruptWatch interrupt;
    ProgressBar bar("Filtering", !o.quiet && StderrIsTerminal());
    qhost::RunCallbacks callbacks;
    callbacks.progress = [&bar](int32_t done, int32_t total) { bar.Update(done, total); };
    callbacks.abort = [&interrupt] { return interrupt.interrupted(); };
    callbacks.outputTile = [&output](int32_t firstRow) { output->ChangingFrom(firstRow); };
    const auto started = std::chrono::steady_clock::now();
    qhost::RunOutcome outcome = host.Run(doc, callbacks);
    const double seconds = SecondsSince(started);
    bar.Finish();
    const std::optional<qhost::Descriptor> recorded = host.RecordedScript();
    host.Unload();
    for (const std::string& problem : host.accounting().problems())
        std::cerr << "quillantrix: warning: the filter " << problem << "\n";
    // Whatever the filter registered is remembered, also after a failure,
    // as an image editor would.
    registry->SaveIfChanged(host.registry().entries());

    if (outcome.result == userCanceledErr) {
        std::cerr << "quillantrix: " << (interrupt.interrupted() ? "interrupted" : "cancelled")
                  << "; nothing was written\n";
        return kExitAborted;
    }
    if (!outcome.ok()) {
        std::cerr << "quillantrix: the filter reported error " << outcome.result << " ("
                  << qhost::ResultCodeMeaning(outcome.result) << ") at "
                  << qhost::SelectorName(outcome.failedSelector) << "; nothing was written\n";
        return kExitPluginError;
    }
    if (!o.record.empty() && !recorded) {
        std::cerr << "quillantrix: the filter recorded no action; nothing was written\n";
        return kExitPluginError;
    }
    const auto writeStarted = std::chrono::steady_clock::now();
    try {
        output->Commit();
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    const double writeSeconds = SecondsSince(writeStarted);
    if (!o.record.empty()) {
        try {
            qhost::WriteActionFileAtomically(o.record, *recorded,
                                              [&preloaded](uint32_t key) { return preloaded.describe(key); });
        } catch (const std::exception& e) {
            std::cerr << "quillantrix: " << e.what() << " (the image was written)\n";
            return kExitFileError;
        }
    }
    if (!o.quiet) {
        const double mp = double(doc.width()) * double(doc.height()) / 1e6;
        std::cerr << "Wrote " << o.output << " (" << doc.width() << " x " << doc.height()
                  << ", read in " << Milliseconds(readSeconds) << " ms, filtered in "
                  << Milliseconds(seconds) << " ms, " << int(mp / (seconds > 0 ? seconds : 1e-9) + 0.5)
                  << " Mpixel/s, finished writing " << Milliseconds(writeSeconds) << " ms later)\n";
        if (!o.record.empty()) std::cerr << "Recorded the action in " << o.record << "\n";
    }
    return kExitSuccess;
}

std::string ParameterHelp(const qhost::ParameterOption& p) {
    std::string help = p.description + " (" + qhost::KeyText(p.key) + ")";
    if (*p.type == qhost::DescriptorItem::Type::Boolean) help += "; " + p.option + "=false turns it off";
    return help;
}

}  // namespace

const std::set<std::string>& ApplyOwnOptionNames() {
    static const std::set<std::string> names = {"help",     "plugin", "tile",   "selection", "mask", "quiet",
                                                "registry", "fresh",  "record", "action",    "set",
                                                "settings", "trace"};
    return names;
}

CommandRunner AddApplyCommand(CLI::App& app, const ModuleParameters& module) {
    auto o = std::make_shared<ApplyOptions>();
    CLI::App* cmd = app.add_subcommand("apply", "Filter an image file");
    // Unknown options are reported by Run with the list of valid ones.
    cmd->allow_extras();
    cmd->add_option("IN", o->input, "Image to filter (TIFF, PNG, PGM/PPM/PAM, PFM)")->required();
    cmd->add_option("OUT", o->output, "Where to write the result (format by extension)")->required();
    cmd->add_option("--plugin", o->plugin, "Filter module to load")->capture_default_str();
    cmd->add_option("--tile", o->tile, "Tile size the host offers, WIDTHxHEIGHT (default 256x256)");
    cmd->add_option("--selection", o->selection, "Filter only the rectangle X,Y,WIDTH,HEIGHT");
    cmd->add_option("--mask", o->mask, "Filter through an 8-bit greyscale mask image of the same size");
    cmd->add_flag("--quiet", o->quiet, "No progress bar and no summary");
    CLI::Option* registry =
        cmd->add_option("--registry", o->registry, "Registry file remembering the last run's values");
    cmd->add_flag("--fresh", o->fresh, "Start from the defaults: no registry file is read or written")
        ->excludes(registry);
    cmd->add_option("--record", o->record, "Save the parameters the filter used as an action file");
    cmd->add_option("--action", o->script.actionPath, "Replay an action file (options given too override it)");
    cmd->add_option("--settings", o->settingsFile,
                    "Apply a settings file's eight values (parameters given too override them)");
    cmd->add_flag("--trace", o->trace, "Log every call between the host and the filter to standard error");
    cmd->add_option("--set", o->script.sets, "Set a parameter by its four-character key, KEY=VALUE")
        ->allow_extra_args(false);
    for (const qhost::ParameterOption& p : module.parameters) {
        if (p.option.empty()) continue;
        std::string& slot = o->script.options[p.key];
        CLI::Option* opt = nullptr;
        if (*p.type == qhost::DescriptorItem::Type::Boolean)
            opt = cmd->add_flag(p.option, slot, ParameterHelp(p));
        else
            opt = cmd->add_option(p.option, slot, ParameterHelp(p))
                      ->type_name(*p.type == qhost::DescriptorItem::Type::Float ? "NUMBER" : "INTEGER");
        opt->group("Filter parameters (quillantrix params lists them)");
        o->parameterOptions.emplace_back(p.key, opt);
    }
    return [cmd, o, &module]() { return cmd->parsed() ? Run(*o, module, *cmd) : -1; };
}

}  // namespace qcli

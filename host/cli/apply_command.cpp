// quillantrix apply IN OUT: filters an image file as an image editor would
// run the filter, and writes the result only when the whole run succeeded.
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "commands.h"
#include "document.h"
#include "exit_codes.h"
#include "filter_availability.h"
#include "filter_host.h"
#include "image_error.h"
#include "image_io.h"
#include "interrupt.h"
#include "plugin/host_result_codes.h"
#include "plugin_module.h"
#include "progress_bar.h"
#include "result_code_text.h"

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
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

int Run(const ApplyOptions& o) {
    qhost::HostSettings settings;
    // The document is dropped when a run fails, so the host need not keep
    // the originals of the tiles it writes back.
    settings.restoreOnFailure = false;
    try {
        if (!o.tile.empty()) ParseTile(o.tile, settings.tileWidth, settings.tileHeight);
    } catch (const UsageError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitUsage;
    }

    std::unique_ptr<qhost::PluginModule> module;
    try {
        module = std::make_unique<qhost::PluginModule>(qhost::PluginModule::Load(o.plugin));
    } catch (const qhost::ModuleError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitPluginError;
    }

    qhost::Document doc;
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

    std::string unavailable = qhost::FilterUnavailableReason(module->properties(), doc);
    if (!unavailable.empty()) {
        std::cerr << "quillantrix: '" << o.input << "': " << unavailable << "\n";
        return kExitFileError;
    }

    // Refuse an output that could not hold the image before any work.
    try {
        qhost::CheckImageWritable(o.output, doc.image);
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }

    qhost::FilterHost host(module->entry(), settings);
    // A run from the tool is never interactive: an (empty) descriptor with
    // the play setting "no dialog".
    host.SetScript(qhost::Descriptor{}, plugInDialogDontDisplay);

    InterruptWatch interrupt;
    ProgressBar bar("Filtering", !o.quiet && StderrIsTerminal());
    qhost::RunCallbacks callbacks;
    callbacks.progress = [&bar](int32_t done, int32_t total) { bar.Update(done, total); };
    callbacks.abort = [&interrupt] { return interrupt.interrupted(); };
    const auto started = std::chrono::steady_clock::now();
    qhost::RunOutcome outcome = host.Run(doc, callbacks);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bar.Finish();
    host.Unload();
    for (const std::string& problem : host.accounting().problems())
        std::cerr << "quillantrix: warning: the filter " << problem << "\n";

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
    try {
        qhost::WriteImageAtomically(o.output, doc.image);
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    if (!o.quiet) {
        const double mp = double(doc.width()) * double(doc.height()) / 1e6;
        std::cerr << "Wrote " << o.output << " (" << doc.width() << " x " << doc.height()
                  << ", filtered in " << int(seconds * 1000 + 0.5) << " ms, "
                  << int(mp / (seconds > 0 ? seconds : 1e-9) + 0.5) << " Mpixel/s)\n";
    }
    return kExitSuccess;
}

}  // namespace

CommandRunner AddApplyCommand(CLI::App& app) {
    auto o = std::make_shared<ApplyOptions>();
    CLI::App* cmd = app.add_subcommand("apply", "Filter an image file");
    cmd->add_option("IN", o->input, "Image to filter (TIFF, PNG, PGM/PPM/PAM, PFM)")->required();
    cmd->add_option("OUT", o->output, "Where to write the result (format by extension)")->required();
    cmd->add_option("--plugin", o->plugin, "Filter module to load")->capture_default_str();
    cmd->add_option("--tile", o->tile, "Tile size the host offers, WIDTHxHEIGHT (default 256x256)");
    cmd->add_option("--selection", o->selection, "Filter only the rectangle X,Y,WIDTH,HEIGHT");
    cmd->add_option("--mask", o->mask, "Filter through an 8-bit greyscale mask image of the same size");
    cmd->add_flag("--quiet", o->quiet, "No progress bar and no summary");
    return [cmd, o]() { return cmd->parsed() ? Run(*o) : -1; };
}

}  // namespace qcli

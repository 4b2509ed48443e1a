// quillantrix apply IN OUT | IN... --output-dir DIR: grades image files as
// an image editor would run the filter, each result replacing its output
// only when its whole run succeeded. The grade is fixed once for all files:
// the filter's parameters come from the remembered registry entry, an
// action file, a settings file and the command line, in that order of
// precedence (last wins); Finish's descriptor can be recorded as an action
// file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "apply_file.h"
#include "apply_options.h"
#include "commands.h"
#include "dialog_owner.h"
#include "exit_codes.h"
#include "grade_summary.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imagefile/image_stream.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "registry_session.h"
#include "same_file_check.h"
#include "scripting/action_file.h"
#include "scripting/descriptor_text.h"
#include "parameter_ranges.h"
#include "settings_values.h"
#include "usage_error.h"

namespace qcli {

namespace {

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
    std::vector<std::string> extras = cmd.remaining();
    // "--", which ends the options, is passed through by the parser.
    extras.erase(std::remove(extras.begin(), extras.end(), "--"), extras.end());
    if (extras.empty()) return {};
    const std::string& first = extras.front();
    if (first.size() < 2 || first[0] != '-') return "apply: unexpected argument '" + first + "'";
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

bool GivenOnCommandLine(const ApplyOptions& o, DescriptorKeyID key) {
    for (const auto& [optionKey, option] : o.parameterOptions)
        if (optionKey == key && option->count() > 0) return true;
    for (const std::string& set : o.script.sets)
        if (set.size() > 4 && set[4] == '=' && qhost::KeyFromText(set.substr(0, 4)) == key) return true;
    return false;
}

// The descriptor for the filter and where each of its values came from.
void BuildGrade(ApplyOptions& o, const ModuleParameters& module, ApplyGrade& grade) {
    for (const auto& [key, option] : o.parameterOptions)
        if (option->count() == 0) o.script.options.erase(key);
    if (!module.known() && !o.script.sets.empty()) throw UsageError("--set: " + module.error);
    grade.script = BuildScript(module, o.script);
    for (const qhost::DescriptorItem& item : grade.script.items)
        grade.sources[item.key] = GivenOnCommandLine(o, item.key) ? "option" : "action";
    // A settings file's eight values go over those of an action file; the
    // parameters given on the command line go over both.
    if (!o.settingsFile.empty()) {
        const ParameterValues values = LoadSettingsValues(o.settingsFile);
        for (int i = 0; i < kParameterCount; ++i) {
            const DescriptorKeyID key = kSettingsValueKeys[i];
            if (GivenOnCommandLine(o, key)) continue;
            grade.script.put(qhost::DescriptorItem::Float(key, values.at(i)));
            grade.sources[key] = "settings file";
        }
    }
}

// The files of the run: IN OUT, or each IN to the output folder under its
// own name (with the extension of --format, when given).
std::vector<ApplyJob> Jobs(const ApplyOptions& o) {
    std::vector<ApplyJob> jobs;
    if (o.outputDir.empty()) {
        if (o.files.size() != 2)
            throw UsageError("apply takes IN OUT, or IN... --output-dir DIR (got " + std::to_string(o.files.size()) +
                             " file name" + (o.files.size() == 1 ? "" : "s") + ")");
        jobs.push_back({o.files[0], o.files[1]});
        if (jobs[0].output == "-" && o.format.empty())
            throw UsageError("standard output (OUT '-') needs --format to name the format");
        if (!o.format.empty() && jobs[0].output != "-" &&
            qhost::ImageFileFormatForPath(jobs[0].output) != qhost::ImageFileFormatForPath("image." + o.format))
            throw UsageError("--format " + o.format + " differs from the format OUT's extension names (" +
                             qhost::QuotedPath(jobs[0].output) + ")");
        return jobs;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(o.outputDir, ec))
        throw UsageError("--output-dir " + qhost::QuotedPath(o.outputDir) + " is not a folder");
    for (const std::string& in : o.files) {
        if (in == "-") throw UsageError("standard input ('-') has no name to keep: give IN OUT instead of --output-dir");
        std::filesystem::path name = std::filesystem::path(in).filename();
        if (!o.format.empty()) name.replace_extension(o.format);
        jobs.push_back({in, (std::filesystem::path(o.outputDir) / name).string()});
    }
    return jobs;
}

void RefuseSharedFiles(const ApplyOptions& o, const std::vector<ApplyJob>& jobs, const std::string& registryPath) {
    std::vector<NamedFile> files;
    for (const ApplyJob& job : jobs) files.push_back({jobs.size() == 1 ? "IN" : "input", job.input});
    for (const ApplyJob& job : jobs) files.push_back({jobs.size() == 1 ? "OUT" : "output", job.output});
    files.push_back({"--record", o.record});
    files.push_back({"--mask", o.mask});
    files.push_back({"--settings", o.settingsFile});
    files.push_back({"--action", o.script.actionPath});
    files.push_back({"the registry file", registryPath});
    RefuseSameFiles(files);
}

// --compress and --quality, checked against every output's format (a path
// without a known extension is reported when the output is opened).
qhost::ImageWriteOptions OutputOptions(const ApplyOptions& o, const ApplyGrade& grade, const std::vector<ApplyJob>& jobs) {
    std::vector<qhost::ImageFileFormat> formats;
    for (const ApplyJob& job : jobs) {
        if (grade.format) {
            formats.push_back(*grade.format);
            continue;
        }
        try {
            formats.push_back(qhost::ImageFileFormatForPath(job.output));
        } catch (const qhost::ImageFileError&) {
        }
    }
    auto allAre = [&formats](qhost::ImageFileFormat format) {
        for (qhost::ImageFileFormat f : formats)
            if (f != format) return false;
        return true;
    };
    qhost::ImageWriteOptions options;
    if (!o.compress.empty()) {
        if (o.compress == "none") options.compression = qhost::TiffCompression::None;
        else if (o.compress == "lzw") options.compression = qhost::TiffCompression::LZW;
        else if (o.compress == "deflate") options.compression = qhost::TiffCompression::Deflate;
        else throw UsageError("--compress takes none, lzw or deflate (got '" + o.compress + "')");
        if (!allAre(qhost::ImageFileFormat::TIFF)) throw UsageError("--compress applies to TIFF output only");
    }
    if (o.quality) {
        if (*o.quality < 1 || *o.quality > 100)
            throw UsageError("--quality takes 1 to 100 (got " + std::to_string(*o.quality) + ")");
        if (!allAre(qhost::ImageFileFormat::JPEG)) throw UsageError("--quality applies to JPEG output only");
        options.jpegQuality = o.quality;
    }
    return options;
}

int Milliseconds(double seconds) { return int(seconds * 1000 + 0.5); }

int Run(ApplyOptions& o, const ModuleParameters& preloaded, const CLI::App& cmd) {
    ApplyGrade grade;
    // A file's document is dropped when its run fails, so the host need not
    // keep the originals of the tiles it writes back.
    grade.settings.restoreOnFailure = false;
    // The filter adjusts each pixel where it lies, in the output tile, so
    // its input tiles can be those very rows: no copy of the image is
    // taken tile by tile.
    grade.settings.sharedInputTiles = true;
    grade.trace = o.trace;
    grade.recordWanted = !o.record.empty();
    grade.strip = o.strip;
    // The summary goes where someone reads it.
    const bool tellSummary = !o.quiet && (o.verbose || StderrIsTerminal());
    if (o.dialog && !DialogUnavailableReason().empty()) {
        std::cerr << "quillantrix: " << DialogUnavailableReason() << "\n";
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

    std::vector<ApplyJob> jobs;
    std::string registryPath;
    std::optional<RegistrySession> registry;
    // A mask that is a pipe or a device is read once, into a spool file
    // that every file's run reads.
    std::optional<qhost::TemporaryFile> maskSpool;
    std::string maskFile = o.mask;
    try {
        if (!o.tile.empty()) ParseTile(o.tile, grade.settings.tileWidth, grade.settings.tileHeight);
        grade.userTile = !o.tile.empty();
        if (!o.selection.empty()) grade.selection = ParseSelection(o.selection);
        if (!o.selection.empty() && !o.mask.empty()) throw UsageError("--selection and --mask cannot be combined");
        if (!o.format.empty()) {
            try {
                grade.format = qhost::ImageFileFormatForPath("image." + o.format);
            } catch (const qhost::ImageFileError&) {
                throw UsageError("--format: unknown format '" + o.format + "' (use tif, png, jpg, pgm, ppm, pam or pfm)");
            }
        }
        jobs = Jobs(o);
        grade.writeOptions = OutputOptions(o, grade, jobs);
        if (!o.fresh) {
            try {
                registryPath = qhost::RegistryFilePath(o.registry);
            } catch (const qhost::RegistryFileError&) {
                // Reported by the session below.
            }
        }
        // Before any file is read or moved: an output over an input, or a
        // registry over a photograph, would lose it.
        RefuseSharedFiles(o, jobs, registryPath);
        BuildGrade(o, preloaded, grade);
        // A registry path that is not a regular file is refused before any
        // work is done.
        registry.emplace(o.registry, o.fresh);
        grade.remembered = registry->entries();
        if (!o.mask.empty()) {
            if (qhost::IsStreamPath(o.mask)) {
                qhost::UniqueFile stream = qhost::OpenForReading(o.mask);
                maskSpool.emplace(qhost::SpoolStream(stream.get(), o.mask));
                maskFile = maskSpool->path();
            }
            // Refused now if it cannot be read at all; its size and content
            // are checked against each file.
            (void)qhost::OpenImageForRows(maskFile, nullptr);
        }
    } catch (const UsageError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        // Settings, action, registry and mask files.
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }

    for (const std::string& warning : OutOfRangeWarnings(preloaded, grade.script)) Warn(warning);

    // With --dialog the filter's dialog opens on a window of ours and draws
    // its preview there.
    std::optional<DialogOwner> owner;
    if (o.dialog) {
        if (jobs.size() != 1) {
            std::cerr << "quillantrix: --dialog takes one input and one output\n";
            return kExitUsage;
        }
        try {
            owner.emplace();
        } catch (const std::exception& e) {
            std::cerr << "quillantrix: " << e.what() << "\n";
            return kExitPluginError;
        }
        grade.settings.displayOnDevice = true;
        grade.dialogOwner = owner->handle();
    }

    const size_t total = jobs.size();
    ProgressBar bar(total == 1 ? "Grading" : "Grading " + std::to_string(total) + " files",
                    !o.quiet && StderrIsTerminal());
    std::vector<std::pair<std::string, std::string>> failures;  // input, message
    int firstFailure = kExitSuccess;
    std::optional<qhost::Descriptor> recorded;
    size_t written = 0;
    for (size_t i = 0; i < total; ++i) {
        const ApplyJob& job = jobs[i];
        SetInterruptMessage(written == 0 ? "interrupted; nothing was written"
                                         : "interrupted; " + std::to_string(written) + " of " +
                                               std::to_string(total) + " files were written");
        const FileResult r = ApplyToFile(module, grade, job, maskFile, *registry, [&](double share) {
            bar.Update(int32_t((double(i) + share) * 1000), int32_t(total * 1000));
        });
        if (r.interrupted || r.exitCode == kExitAborted) {
            bar.Finish();
            std::cerr << "quillantrix: " << r.message << "; "
                      << (written == 0 ? "nothing was written"
                                       : std::to_string(written) + " of " + std::to_string(total) +
                                             " files were written")
                      << "\n";
            return kExitAborted;
        }
        if (r.exitCode != kExitSuccess) {
            bar.Finish();
            std::cerr << "quillantrix: " << r.message << (total == 1 ? "; nothing was written" : "") << "\n";
            failures.emplace_back(job.input, r.message);
            if (firstFailure == kExitSuccess) firstFailure = r.exitCode;
            continue;
        }
        ++written;
        if (r.recorded) recorded = r.recorded;
        if (tellSummary) {
            bar.Finish();
            const double mp = double(r.width) * double(r.height) / 1e6;
            const double seconds = r.filterSeconds > 0 ? r.filterSeconds : 1e-9;
            std::cerr << "Wrote " << (job.output == "-" ? "standard output" : job.output) << " (" << r.width
                      << " x " << r.height << ", read in " << Milliseconds(r.readSeconds) << " ms, filtered in "
                      << Milliseconds(r.filterSeconds) << " ms, " << int(mp / seconds + 0.5)
                      << " Mpixel/s, finished writing " << Milliseconds(r.writeSeconds) << " ms later)\n";
        }
    }
    bar.Finish();

    if (tellSummary && recorded)
        for (const std::string& line : GradeSummary(preloaded, *recorded, grade)) std::cerr << line << "\n";
    if (!o.record.empty() && recorded) {
        try {
            qhost::WriteActionFileAtomically(o.record, *recorded,
                                              [&preloaded](uint32_t key) { return preloaded.describe(key); });
            if (tellSummary) std::cerr << "Recorded the action in " << o.record << "\n";
        } catch (const std::exception& e) {
            std::cerr << "quillantrix: " << e.what() << " (the images were written)\n";
            return kExitFileError;
        }
    }
    if (total > 1 && !failures.empty()) {
        std::cerr << "quillantrix: " << failures.size() << " of " << total << " files failed:\n";
        for (const auto& failure : failures) std::cerr << "  " << failure.second << "\n";
    }
    return firstFailure;
}

std::string ParameterHelp(const qhost::ParameterOption& p) {
    std::string help = ParameterDescription(p.key, p.description) + " (" + qhost::KeyText(p.key) + ")";
    const std::string range = ParameterRangeText(p.key);
    if (!range.empty()) help += "; " + range;
    if (*p.type == qhost::DescriptorItem::Type::Boolean) help += "; " + p.option + "=false turns it off";
    return help;
}

}  // namespace

const std::set<std::string>& ApplyOwnOptionNames() {
    static const std::set<std::string> names = {
        "help",   "plugin", "tile",   "selection", "mask",     "quiet",   "verbose", "registry", "fresh",
        "record", "action", "set",    "settings",  "trace",    "output-dir", "format", "version", "dialog",
        "strip",  "compress", "quality"};
    return names;
}

CommandRunner AddApplyCommand(CLI::App& app, const ModuleParameters& module) {
    auto o = std::make_shared<ApplyOptions>();
    o->plugin = qhost::PluginModule::DefaultPath();
    CLI::App* cmd = app.add_subcommand("apply", "Grade image files");
    // Unknown options are reported by Run with the list of valid ones.
    cmd->allow_extras();
    cmd->add_option("FILES", o->files,
                    "IN OUT, or IN... with --output-dir; '-' is standard input or output "
                    "(TIFF, PNG, JPEG, PGM/PPM/PAM, PFM; the output's format by its extension)")
        ->required();
    cmd->add_option("-o,--output-dir", o->outputDir, "Write each input's result to this folder under its own name");
    cmd->add_option("-f,--format", o->format,
                    "Format of the results written to --output-dir or standard output: tif, png, jpg, pgm, ppm, pam, pfm");
    cmd->add_option("--plugin", o->plugin, "Filter module to load")->capture_default_str();
    cmd->add_option("--tile", o->tile, "Tile size the host offers, WIDTHxHEIGHT (default 256x256)");
    cmd->add_option("--selection", o->selection, "Filter only the rectangle X,Y,WIDTH,HEIGHT");
    cmd->add_option("--mask", o->mask, "Filter through an 8-bit greyscale mask image of the same size");
    CLI::Option* quiet = cmd->add_flag("-q,--quiet", o->quiet, "No progress bar and no summary");
    cmd->add_flag("-v,--verbose", o->verbose,
                  "Print the summary (the values used and where each came from) also when standard error is not a terminal")
        ->excludes(quiet);
    CLI::Option* registry =
        cmd->add_option("--registry", o->registry, "Registry file remembering the last run's values");
    cmd->add_flag("--fresh", o->fresh, "Start from the defaults: no registry file is read or written")
        ->excludes(registry);
    cmd->add_option("--record", o->record, "Save the parameters the filter used as an action file");
    cmd->add_option("--action", o->script.actionPath, "Replay an action file (options given too override it)");
    cmd->add_option("--settings", o->settingsFile,
                    "Apply a settings file's eight values (parameters given too override them)");
    cmd->add_flag("--trace", o->trace, "Log every call between the host and the filter to standard error");
    cmd->add_flag("--dialog", o->dialog,
                  "Show the filter's dialog to choose the parameters (starting from the values given); "
                  "Cancel writes nothing (Windows build)");
    cmd->add_flag("--strip", o->strip,
                  "Write no metadata: no colour profile, resolution, EXIF, XMP, IPTC, tags or text chunks");
    cmd->add_option("--compress", o->compress, "TIFF output compression: none, lzw or deflate (default: the input's)");
    cmd->add_option("--quality", o->quality, "JPEG output quality, 1 to 100 (default: the input's, else 92)");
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

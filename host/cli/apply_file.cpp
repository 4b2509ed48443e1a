#include "apply_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "codes/result_code_text.h"
#include "document/document.h"
#include "exit_codes.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_rows.h"
#include "imagefile/image_stream.h"
#include "imagefile/image_temp_file.h"
#include "interrupt.h"
#include "module/filter_availability.h"
#include "plugin/host_result_codes.h"
#include "stream/streamed_mask.h"
#include "stream/streamed_rows.h"

namespace qcli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

FileResult Failed(int code, std::string message) {
    FileResult r;
    r.exitCode = code;
    r.message = std::move(message);
    return r;
}

// The rows a band holds when the user chose no tile size: a few megabytes,
// so that the rows in flight stay small whatever the image's width.
constexpr size_t kBandBytes = size_t(4) << 20;

// The tile the host offers: the user's, or whole rows a band high.
void ChooseTiles(qhost::HostSettings& settings, const qhost::ImageShape& shape, bool userChose) {
    if (userChose) return;
    settings.tileWidth = int16_t(std::min<int32_t>(shape.width, 32767));
    const size_t rows = std::clamp<size_t>(kBandBytes / std::max<size_t>(shape.rowBytes(), 1), 16, 1024);
    settings.tileHeight = int16_t(std::min<size_t>(rows, 32767));
}

// Where the result goes: a temporary file beside OUT, renamed over it at
// Commit, or a spool file copied to standard output at Commit.
class Output {
public:
    Output(const ApplyJob& job, const ApplyGrade& grade, const qhost::ImageShape& shape)
        : path_(job.output),
          temporary_(path_ == "-" ? qhost::SpoolFile("standard output") : qhost::TemporaryFile::CreateBeside(path_)) {
        const qhost::ImageBuffer shapeOnly = qhost::ShapeOnly(shape);
        format_ = path_ == "-" ? qhost::CheckShapeWritableAs(*grade.format, "standard output", shapeOnly)
                               : qhost::CheckShapeWritableAs(qhost::ImageFileFormatForPath(path_), path_, shapeOnly);
    }
    const std::string& file() const { return temporary_.path(); }
    const std::string& displayName() const { return path_ == "-" ? kStdout : path_; }
    qhost::ImageFileFormat format() const { return format_; }
    void Commit() {
        if (path_ == "-") qhost::CopyFileToStream(temporary_.path(), stdout, kStdout);
        else temporary_.CommitTo(path_);
    }

private:
    inline static const std::string kStdout = "standard output";
    std::string path_;
    qhost::TemporaryFile temporary_;
    qhost::ImageFileFormat format_ = qhost::ImageFileFormat::PPM;
};

// The input: a file read where it is, or a stream spooled to a file first
// (a run that must start again reads it a second time).
struct Input {
    std::string name;  // for messages
    std::string file;  // what is read
    std::optional<qhost::TemporaryFile> spool;
};

void OpenInput(const std::string& path, Input& in) {
    in.name = path == "-" ? "standard input" : path;
    if (path == "-" || qhost::IsStreamPath(path)) {
        qhost::UniqueFile opened;
        std::FILE* stream = stdin;
        if (path != "-") {
            opened = qhost::OpenForReading(path);
            stream = opened.get();
        }
        in.spool.emplace(qhost::SpoolStream(stream, in.name));
        in.file = in.spool->path();
    } else {
        in.file = path;
    }
}

// An error whose message names the spool file names the input instead.
qhost::ImageFileError ForInput(const qhost::ImageFileError& e, const Input& in) {
    return in.spool ? qhost::Renamed(e, in.file, in.name) : e;
}

// The rows in flight could not be allocated.
FileResult OutOfMemory(const std::string& inputName) {
    return Failed(kExitFileError, qhost::QuotedPath(inputName) + ": not enough memory to hold its rows");
}

}  // namespace

FileResult ApplyToFile(const qhost::PluginModule& module, const ApplyGrade& grade, const ApplyJob& job,
                       const std::string& maskPath, RegistrySession& registry, const FileProgress& progress) {
    FileResult result;
    // What the input carries besides its pixels goes to the output, unless
    // --strip; 16-bit samples the filter leaves as they were keep their
    // exact file values.
    qhost::ImageMetadata metadata;
    std::string unreadMetadata;
    PauseIfAsked("reading");
    progress(0);
    const auto readStarted = std::chrono::steady_clock::now();
    Input input;
    std::unique_ptr<qhost::ImageRowReader> reader;
    try {
        OpenInput(job.input, input);
        reader = qhost::OpenImageForRows(input.file, &metadata, &unreadMetadata);
    } catch (const qhost::ImageFileError& e) {
        return Failed(kExitFileError, ForInput(e, input).what());
    } catch (const std::exception& e) {
        return Failed(kExitFileError, qhost::QuotedPath(input.name) + ": " + e.what());
    }
    const std::string& inputName = input.name;
    const qhost::ImageShape shape = reader->shape();
    result.readSeconds = SecondsSince(readStarted);
    if (grade.strip) metadata.StripDescriptive();
    else if (!unreadMetadata.empty())
        std::cerr << "quillantrix: warning: " << qhost::QuotedPath(inputName) << ": " << unreadMetadata << "\n";

    // The document: the image's shape, its rows streamed in below.
    qhost::Document doc;
    doc.image = qhost::ShapeOnly(shape);
    doc.mode = qhost::HostModeFor(shape.model, shape.depth);
    if (doc.mode < 0)
        return Failed(kExitFileError, qhost::QuotedPath(inputName) + ": " + qhost::ColorModelName(shape.model) +
                                          " images at " + std::to_string(shape.depth) + " bits are not supported");
    result.width = shape.width;
    result.height = shape.height;
    try {
        if (grade.selection) doc.selection = qhost::RectangleSelection(doc, *grade.selection);
    } catch (const std::exception& e) {
        // A selection outside the image is a mistake on the command line.
        return Failed(kExitUsage, "--selection: " + std::string(e.what()) + " " + qhost::QuotedPath(inputName));
    }
    if (!maskPath.empty()) {
        try {
            doc.selection = qhost::StreamedMaskSelection(maskPath, shape.width, shape.height);
        } catch (const std::exception& e) {
            return Failed(kExitFileError, qhost::QuotedPath(maskPath) + ": " + e.what() + " (" +
                                              qhost::QuotedPath(inputName) + ")");
        }
    }
    const std::string unavailable = qhost::FilterUnavailableReason(module.properties(), doc);
    if (!unavailable.empty()) return Failed(kExitFileError, qhost::QuotedPath(inputName) + ": " + unavailable);

    // The result is written while the filter runs, each band as soon as
    // the filter has moved past it, to a file that replaces OUT only once
    // the whole run has succeeded.
    std::optional<Output> output;
    try {
        output.emplace(job, grade, shape);
    } catch (const std::exception& e) {
        return Failed(kExitFileError, e.what());
    }
    qhost::ImageWriteOptions writeOptions = grade.writeOptions;
    writeOptions.metadata = &metadata;
    std::mutex leftOutMutex;
    std::vector<std::string> leftOut;
    writeOptions.leftOut = [&leftOutMutex, &leftOut](const std::string& what) {
        std::lock_guard<std::mutex> lock(leftOutMutex);
        leftOut.push_back(what);
    };
    auto makeWriter = [&output, &shape, &writeOptions]() {
        return qhost::CreateImageRowWriter(output->format(), output->file(), shape, output->displayName(),
                                           writeOptions);
    };

    qhost::HostSettings settings = grade.settings;
    ChooseTiles(settings, shape, grade.userTile);
    qhost::StreamSettings streaming;
    streaming.bandRows = settings.tileHeight;
    streaming.bandOrigin = doc.filterRect().top;

    PauseIfAsked("filtering");
    progress(0.1);
    qhost::FilterHost host(module.entry(), settings);
    host.registry().entries() = grade.remembered;
    // With --dialog the filter shows its dialog on the tool's window, on the
    // values it would use otherwise; without it a run from the tool is never
    // interactive: the descriptor (empty when no parameter is given) comes
    // with the play setting "no dialog".
    host.SetPlatformWindow(grade.dialogOwner);
    host.SetScript(grade.script, grade.dialogOwner != 0 ? plugInDialogDisplay : plugInDialogDontDisplay);
    if (grade.trace) host.trace().setSink([](const std::string& line) { std::cerr << "trace: " << line << "\n"; });

    qhost::RunOutcome outcome;
    bool interrupted = false;
    std::shared_ptr<qhost::StreamedRows> rows;
    const auto started = std::chrono::steady_clock::now();
    // A filter that comes back to rows already written and dropped is run
    // once more, on a document that spills to disk from the start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt > 0) reader = qhost::OpenImageForRows(input.file, nullptr);
            streaming.spillFromStart = attempt > 0;
            // With --strip, not even what the input keeps after its image
            // data (PNG text) is carried.
            rows = std::make_shared<qhost::StreamedRows>(std::move(reader), makeWriter,
                                                         grade.strip ? nullptr : &metadata, streaming);
        } catch (const qhost::ImageFileError& e) {
            return Failed(kExitFileError, ForInput(e, input).what());
        } catch (const std::bad_alloc&) {
            return OutOfMemory(inputName);
        }
        doc.rows = rows;
        CooperativeStop stop;
        qhost::RunCallbacks callbacks;
        callbacks.progress = [&progress](int32_t done, int32_t total) {
            if (total > 0) progress(0.1 + 0.8 * double(done) / double(total));
        };
        callbacks.abort = [&stop] { return stop.requested(); };
        callbacks.outputTile = [&rows](int32_t firstRow) { rows->ChangingFrom(firstRow); };
        outcome = host.Run(doc, callbacks);
        interrupted = stop.requested();
        if (outcome.ok() || interrupted || !rows->restartNeeded()) break;
        if (grade.trace) std::cerr << "trace: the filter came back to rows already written: running it again\n";
        doc.rows.reset();
        rows.reset();
    }
    result.filterSeconds = SecondsSince(started);
    result.recorded = host.RecordedScript();
    host.Unload();
    for (const std::string& problem : host.accounting().problems())
        std::cerr << "quillantrix: warning: the filter " << problem << "\n";
    // Whatever the filter registered is remembered, also after a failure,
    // as an image editor would.
    registry.SaveIfChanged(host.registry().entries());

    if (outcome.result == userCanceledErr || interrupted) {
        FileResult r = Failed(kExitAborted, interrupted ? "interrupted" : "cancelled");
        r.interrupted = interrupted;
        return r;
    }
    if (!outcome.ok()) {
        // The document's own failure (the input could not be read, no
        // room for a spill file) is the file's, not the filter's.
        const std::string failure = rows->failure();
        if (!failure.empty()) return Failed(kExitFileError, failure);
        return Failed(kExitPluginError, qhost::QuotedPath(inputName) + ": the filter reported error " +
                                            std::to_string(outcome.result) + " (" +
                                            qhost::ResultCodeMeaning(outcome.result) + ") at " +
                                            qhost::SelectorName(outcome.failedSelector));
    }

    if (grade.recordWanted && !result.recorded)
        return Failed(kExitPluginError, qhost::QuotedPath(inputName) + ": the filter recorded no action");

    PauseIfAsked("writing");
    progress(0.9);
    const auto writeStarted = std::chrono::steady_clock::now();
    try {
        rows->Finish();
        const uint64_t outside = rows->findings().pixelsOutsideUnitRange;
        if (outside > 0)
            std::cerr << "quillantrix: warning: " << qhost::QuotedPath(inputName) << ": " << outside << " pixel"
                      << (outside == 1 ? " holds" : "s hold")
                      << " values outside 0 to 1, which the filter clips to that range\n";
        rows.reset();
        doc.rows.reset();
        output->Commit();
    } catch (const qhost::ImageFileError& e) {
        return Failed(kExitFileError, ForInput(e, input).what());
    } catch (const std::bad_alloc&) {
        return OutOfMemory(inputName);
    } catch (const std::exception& e) {
        return Failed(kExitFileError, e.what());
    }
    result.writeSeconds = SecondsSince(writeStarted);
    for (const std::string& what : leftOut)
        std::cerr << "quillantrix: warning: " << qhost::QuotedPath(output->displayName()) << ": " << what
                  << "; it was left out\n";
    progress(1);
    return result;
}

}  // namespace qcli

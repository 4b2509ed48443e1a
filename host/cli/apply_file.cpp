#include "apply_file.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>
#include <stdexcept>

#include "codes/result_code_text.h"
#include "document/document.h"
#include "image/float_range.h"
#include "exit_codes.h"
#include "imagefile/image_background_write.h"
#include "imagefile/image_error.h"
#include "imagefile/image_stream.h"
#include "interrupt.h"
#include "module/filter_availability.h"
#include "plugin/host_result_codes.h"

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

// Where the result goes: a file, replaced only at Commit, or standard
// output, written only at Commit.
class Output {
public:
    Output(const ApplyJob& job, const ApplyGrade& grade, const qhost::ImageBuffer& image,
           const qhost::ImageWriteOptions& options)
        : path_(job.output), image_(image), options_(options) {
        if (path_ == "-") {
            format_ = qhost::CheckImageWritableAs(*grade.format, "standard output", image);
        } else {
            file_.emplace(path_, image, options);
        }
    }
    void ChangingFrom(int32_t row) {
        if (file_) file_->ChangingFrom(row);
    }
    void Commit() {
        if (file_) file_->Commit();
        else qhost::WriteImageStream(format_, stdout, image_, "standard output", options_);
    }

private:
    std::string path_;
    const qhost::ImageBuffer& image_;
    qhost::ImageWriteOptions options_;
    qhost::ImageFileFormat format_ = qhost::ImageFileFormat::PPM;
    std::optional<qhost::BackgroundImageWrite> file_;
};

}  // namespace

FileResult ApplyToFile(const qhost::PluginModule& module, const ApplyGrade& grade, const ApplyJob& job,
                       const std::optional<qhost::ImageBuffer>& mask, const std::string& maskPath,
                       RegistrySession& registry, const FileProgress& progress) {
    const std::string inputName = job.input == "-" ? "standard input" : job.input;
    FileResult result;
    // What the input carries besides its pixels goes to the output, unless
    // --strip; 16-bit samples the filter leaves as they were keep their
    // exact file values.
    qhost::ImageFileExtras extras;
    std::string unreadMetadata;
    qhost::Document doc;
    PauseIfAsked("reading");
    progress(0);
    const auto readStarted = std::chrono::steady_clock::now();
    try {
        doc = qhost::MakeDocument(job.input == "-"
                                      ? qhost::ReadImageStream(stdin, inputName, &extras, &unreadMetadata)
                                      : qhost::ReadImage(job.input, extras, &unreadMetadata));
    } catch (const qhost::ImageFileError& e) {
        return Failed(kExitFileError, e.what());
    } catch (const std::exception& e) {
        return Failed(kExitFileError, qhost::QuotedPath(inputName) + ": " + e.what());
    }
    result.readSeconds = SecondsSince(readStarted);
    if (grade.strip) extras.metadata.StripDescriptive();
    else if (!unreadMetadata.empty())
        std::cerr << "quillantrix: warning: " << qhost::QuotedPath(inputName) << ": " << unreadMetadata << "\n";
    const uint64_t outside = qhost::PixelsOutsideUnitRange(doc.image);
    if (outside > 0)
        std::cerr << "quillantrix: warning: " << qhost::QuotedPath(inputName) << ": " << outside << " pixel"
                  << (outside == 1 ? " holds" : "s hold")
                  << " values outside 0 to 1, which the filter clips to that range\n";
    qhost::ImageWriteOptions writeOptions = grade.writeOptions;
    writeOptions.metadata = &extras.metadata;
    writeOptions.original16 = &extras.original16;
    std::mutex leftOutMutex;
    std::vector<std::string> leftOut;
    writeOptions.leftOut = [&leftOutMutex, &leftOut](const std::string& what) {
        std::lock_guard<std::mutex> lock(leftOutMutex);
        leftOut.push_back(what);
    };
    result.width = doc.width();
    result.height = doc.height();
    try {
        if (grade.selection) doc.selection = qhost::RectangleSelection(doc, *grade.selection);
    } catch (const std::exception& e) {
        // A selection outside the image is a mistake on the command line.
        return Failed(kExitUsage, "--selection: " + std::string(e.what()) + " " + qhost::QuotedPath(inputName));
    }
    try {
        if (mask) doc.selection = qhost::MaskSelection(doc, *mask);
    } catch (const std::exception& e) {
        return Failed(kExitFileError, qhost::QuotedPath(maskPath) + ": " + e.what() + " (" +
                                          qhost::QuotedPath(inputName) + ")");
    }
    const std::string unavailable = qhost::FilterUnavailableReason(module.properties(), doc);
    if (!unavailable.empty()) return Failed(kExitFileError, qhost::QuotedPath(inputName) + ": " + unavailable);

    // A file's result is written while the filter runs, each part as soon
    // as the filter has moved past it.
    std::optional<Output> output;
    try {
        output.emplace(job, grade, doc.image, writeOptions);
    } catch (const std::exception& e) {
        return Failed(kExitFileError, e.what());
    }

    PauseIfAsked("filtering");
    progress(0.1);
    qhost::FilterHost host(module.entry(), grade.settings);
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
    const auto started = std::chrono::steady_clock::now();
    {
        CooperativeStop stop;
        qhost::RunCallbacks callbacks;
        callbacks.progress = [&progress](int32_t done, int32_t total) {
            if (total > 0) progress(0.1 + 0.8 * double(done) / double(total));
        };
        callbacks.abort = [&stop] { return stop.requested(); };
        callbacks.outputTile = [&output](int32_t firstRow) { output->ChangingFrom(firstRow); };
        outcome = host.Run(doc, callbacks);
        interrupted = stop.requested();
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
    if (!outcome.ok())
        return Failed(kExitPluginError, qhost::QuotedPath(inputName) + ": the filter reported error " +
                                            std::to_string(outcome.result) + " (" +
                                            qhost::ResultCodeMeaning(outcome.result) + ") at " +
                                            qhost::SelectorName(outcome.failedSelector));

    if (grade.recordWanted && !result.recorded)
        return Failed(kExitPluginError, qhost::QuotedPath(inputName) + ": the filter recorded no action");

    PauseIfAsked("writing");
    progress(0.9);
    const auto writeStarted = std::chrono::steady_clock::now();
    try {
        output->Commit();
    } catch (const std::exception& e) {
        return Failed(kExitFileError, e.what());
    }
    result.writeSeconds = SecondsSince(writeStarted);
    const std::string outputName = job.output == "-" ? "standard output" : job.output;
    for (const std::string& what : leftOut)
        std::cerr << "quillantrix: warning: " << qhost::QuotedPath(outputName) << ": " << what << "; it was left out\n";
    progress(1);
    return result;
}

}  // namespace qcli

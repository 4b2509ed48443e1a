// Stopping the tool with a signal at each stage of a run: it ends promptly
// with exit code 4 and one message, an existing output is left as it was
// and no temporary file stays behind. Each stage is made observable
// without waiting for time to pass: the tool's pause hook, a pipe as the
// input that the test has not finished writing, a pipe as the output that
// the test does not drain, or the filter's trace.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

struct Stopped {
    int exitCode = -1;
    int signalled = 0;
    std::string messages;  // standard error without the trace
};

struct Child {
    pid_t pid = -1;
    FILE* err = nullptr;  // its standard error
    int out = -1;         // its standard output, when piped
};

// Starts the tool in `folder` (which also holds its temporary files), with
// QUILLANTRIX_PAUSE_AT=pauseAt when given; its standard input is `in`
// (or none) and its standard output a pipe when pipeOut.
Child Start(const std::vector<std::string>& args, const std::string& folder, const std::string& pauseAt,
            bool pipeOut, int in = -1) {
    int errPipe[2], outPipe[2] = {-1, -1};
    if (pipe(errPipe) != 0 || (pipeOut && pipe(outPipe) != 0)) return {};
#if defined(F_SETPIPE_SZ)
    // A small pipe keeps the tool close behind the reader of its trace.
    fcntl(errPipe[0], F_SETPIPE_SZ, 4096);
#endif
    const std::string tool = std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("TMPDIR", ".", 1);
        if (!pauseAt.empty()) setenv("QUILLANTRIX_PAUSE_AT", pauseAt.c_str(), 1);
        dup2(errPipe[1], 2);
        if (pipeOut) dup2(outPipe[1], 1);
        if (in >= 0) dup2(in, 0);
        close(errPipe[0]);
        close(errPipe[1]);
        if (pipeOut) {
            close(outPipe[0]);
            close(outPipe[1]);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    if (pipeOut) close(outPipe[1]);
    return {pid, fdopen(errPipe[0], "r"), outPipe[0]};
}

// Reads standard error to its end; `onLine` sees each line and may signal.
Stopped Finish(Child child, const std::function<void(const std::string&)>& onLine = {}) {
    Stopped result;
    char line[4096];
    while (fgets(line, sizeof line, child.err) != nullptr) {
        const std::string text = line;
        if (onLine) onLine(text);
        if (text.rfind("trace: ", 0) != 0) result.messages += text;
    }
    fclose(child.err);
    if (child.out >= 0) close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signalled = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string Folder() { return fs::absolute(tooltest::FreshTestFolder()).string(); }

// The run ended as a stopped run must: exit 4, one message, the output as
// it was, and no temporary file in the folder (nor a spool file, since the
// folder is also the temporary folder).
void ExpectCleanStop(const Stopped& run, const std::string& folder, const std::string& out,
                     const std::string& context) {
    EXPECT_EQ(run.exitCode, 4) << context << " (signal " << run.signalled << "): " << run.messages;
    EXPECT_NE(run.messages.find("quillantrix: interrupted; nothing was written\n"), std::string::npos)
        << context << ": " << run.messages;
    EXPECT_EQ(run.messages.find("interrupted"), run.messages.rfind("interrupted")) << context << ": one message";
    if (!out.empty()) {
        EXPECT_EQ(tooltest::ReadFile(folder + "/" + out), "an earlier result") << context;
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".quillantrix-", 0), 0u) << context << ": " << entry.path();
}

TEST(ToolStopped, EachSignalAtEachStageStopsTheRunCleanly) {
    const std::string folder = Folder();
    for (const char* stage : {"reading", "filtering", "writing"}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string context = std::string(stage) + ", signal " + std::to_string(sig);
            tooltest::WriteFile(folder + "/out.tif", "an earlier result");
            Child child = Start({"apply", tooltest::kPhoto, "out.tif", "--fresh", "--contrast", "5"}, folder, stage, false);
            const Stopped run = Finish(child, [&](const std::string& line) {
                if (line == "quillantrix: paused at " + std::string(stage) + "\n") kill(child.pid, sig);
            });
            ExpectCleanStop(run, folder, "out.tif", context);
        }
    }
}

// While the filter runs, the first signal asks it to stop; the run ends
// through its own path.
TEST(ToolStopped, ASignalWhileTheFilterRunsStopsItAtTheNextTile) {
    const std::string folder = Folder();
    tooltest::WriteFile(folder + "/out.ppm", "an earlier result");
    Child child = Start({"apply", tooltest::kPhoto, "out.ppm", "--fresh", "--trace", "--tile", "8x8", "--saturation", "1.4"},
                        folder, "", false);
    int tiles = 0;
    const Stopped run = Finish(child, [&](const std::string& line) {
        if (line.find("advanceState") != std::string::npos && ++tiles == 20) kill(child.pid, SIGTERM);
    });
    ExpectCleanStop(run, folder, "out.ppm", "filtering");
}

// Reading from a pipe the test has only half written: the tool is reading
// (it has opened the pipe) when the signal comes.
TEST(ToolStopped, ASignalWhileReadingAPipeStopsTheRun) {
    const std::string folder = Folder();
    const std::string fifo = folder + "/in.ppm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    tooltest::WriteFile(folder + "/out.ppm", "an earlier result");
    Child child = Start({"apply", "in.ppm", "out.ppm", "--fresh"}, folder, "", false);
    const int writer = open(fifo.c_str(), O_WRONLY);  // returns once the tool has opened it
    ASSERT_GE(writer, 0);
    const std::string photo = tooltest::ReadFile(tooltest::kPhoto);
    ASSERT_EQ(write(writer, photo.data(), photo.size() / 2), ssize_t(photo.size() / 2));
    kill(child.pid, SIGINT);
    const Stopped run = Finish(child);
    close(writer);
    ExpectCleanStop(run, folder, "out.ppm", "reading a pipe");
}

// Writing to standard output, a pipe the test reads a little of and then
// leaves full: the tool is blocked writing when the signal comes, and its
// spool file goes.
TEST(ToolStopped, ASignalWhileWritingToAPipeStopsTheRun) {
    const std::string folder = Folder();
    Child child = Start({"apply", tooltest::kPhoto, "-", "--format", "ppm", "--fresh"}, folder, "", true);
    char head[2];
    ASSERT_EQ(read(child.out, head, sizeof head), 2);  // the first bytes: writing has begun
    EXPECT_EQ(std::string(head, 2), "P6");
    kill(child.pid, SIGHUP);
    const Stopped run = Finish(child);
    ExpectCleanStop(run, folder, "", "writing to a pipe");
}

}  // namespace
#endif

// Interrupting the tool (Ctrl-C) in the middle of a run: the result being
// written alongside is dropped, an existing output file is left as it was
// and no temporary file stays behind.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

struct Interrupted {
    int exitCode = -1;
    std::string message;  // the last line of standard error
};

// Runs the tool with a trace and sends it SIGINT once the filter has asked
// for `tiles` tiles (the tool runs at most a pipe's worth of trace ahead).
Interrupted RunAndInterrupt(const std::vector<std::string>& args, int tiles) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
#if defined(F_SETPIPE_SZ)
    // A small pipe keeps the tool close behind the reader of its trace.
    fcntl(pipeFds[0], F_SETPIPE_SZ, 4096);
#endif
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        const std::string tool = std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Interrupted result;
    FILE* err = fdopen(pipeFds[0], "r");
    char line[4096];
    int seen = 0;
    while (fgets(line, sizeof line, err) != nullptr) {
        const std::string text = line;
        if (text.find("advanceState") != std::string::npos && ++seen == tiles) kill(pid, SIGINT);
        if (text.rfind("trace: ", 0) != 0) result.message = text;
    }
    fclose(err);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ToolInterrupted, NothingIsWrittenAndNoTemporaryFileStays) {
    const std::string out = tooltest::TestName() + "_out.ppm";
    tooltest::WriteFile(out, "an earlier result");
    const Interrupted run = RunAndInterrupt(
        {"apply", tooltest::kPhoto, out, "--fresh", "--trace", "--tile", "8x8", "--saturation", "1.4"}, 20);
    EXPECT_EQ(run.exitCode, 4) << run.message;
    EXPECT_NE(run.message.find("interrupted; nothing was written"), std::string::npos) << run.message;
    EXPECT_EQ(tooltest::ReadFile(out), "an earlier result");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind(out + ".", 0), 0u) << entry.path();
    std::remove(out.c_str());
}

}  // namespace
#endif

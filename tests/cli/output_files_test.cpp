// The files the tool writes: links are written through, write-protected
// and non-regular files are refused before any work, temporary names stay
// short, a full disk is reported with the system's reason, and temporary
// files of killed runs are cleaned up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_runner.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

std::string Folder() { return FreshTestFolder(); }

bool HasTemporaryFile(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".quillantrix-", 0) == 0) return true;
    return false;
}

TEST(ToolOutputFiles, EveryFileWrittenThroughALinkReplacesTheFileItNames) {
    const std::string d = Folder();
    for (const char* name : {"out.ppm", "action", "registry", "settings"}) {
        fs::create_symlink(std::string("real-") + name, d + "/" + name);
        WriteFile(d + "/real-" + name, "before");
    }
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/out.ppm --contrast 10 --record " + d +
                      "/action --registry " + d + "/registry"),
              0)
        << ToolMessage();
    ASSERT_EQ(RunTool("settings save " + d + "/settings --contrast 10"), 0) << ToolMessage();
    for (const char* name : {"out.ppm", "action", "registry", "settings"}) {
        EXPECT_TRUE(fs::is_symlink(d + "/" + name)) << name;
        EXPECT_NE(ReadFile(d + "/real-" + name), "before") << name;
    }
    EXPECT_EQ(ReadFile(d + "/real-out.ppm").rfind("P6", 0), 0u);
    EXPECT_FALSE(HasTemporaryFile(d));
}

TEST(ToolOutputFiles, AWriteProtectedOrNonRegularOutputIsRefusedBeforeFiltering) {
    const std::string d = Folder();
    const std::string locked = d + "/locked.ppm";
    WriteFile(locked, "kept");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(d + "/folder.ppm");
    fs::create_symlink("/dev/null", d + "/device.ppm");
    for (const std::string& out : {locked, d + "/folder.ppm", d + "/device.ppm"}) {
        EXPECT_EQ(RunTool("apply " + kPhoto + " " + out + " --fresh --trace"), 2) << out;
        const std::string message = ToolMessage();
        EXPECT_EQ(message.find("advanceState"), std::string::npos) << "filtered first: " << out;
        EXPECT_TRUE(message.find("write-protected") != std::string::npos ||
                    message.find("not a regular file") != std::string::npos)
            << message;
    }
    EXPECT_EQ(ReadFile(locked), "kept");
    EXPECT_TRUE(fs::is_directory(d + "/folder.ppm"));
    EXPECT_EQ(fs::read_symlink(d + "/device.ppm"), "/dev/null");
}

TEST(ToolOutputFiles, ANameNearTheLengthLimitIsWritten) {
    const std::string d = Folder();
    const std::string out = d + "/" + std::string(250, 'n') + ".ppm";  // 254 bytes, the limit being 255
    EXPECT_EQ(RunTool("apply " + kPhoto + " " + out + " --fresh --quiet"), 0) << ToolMessage();
    EXPECT_TRUE(Exists(out));
    EXPECT_FALSE(HasTemporaryFile(d));
}

TEST(ToolOutputFiles, AFullDiskIsReportedWithTheSystemsReason) {
    const std::string d = Folder();
    for (const char* name : {"out.tif", "out.png", "out.ppm"}) {
        // The file size limit stands in for a full disk: writes past it
        // fail with EFBIG (the signal it would raise is ignored).
        const int code = std::system(("trap '' XFSZ; ulimit -f 50; " + std::string(QUILLANTRIX_BIN_DIR) +
                                      "/quillantrix apply " + kPhoto + " " + d + "/" + name +
                                      " --fresh --quiet 2>" + d + "/message.txt")
                                         .c_str());
        EXPECT_EQ(WEXITSTATUS(code), 2) << name;
        EXPECT_NE(ReadFile(d + "/message.txt").find("File too large"), std::string::npos)
            << name << ": " << ReadFile(d + "/message.txt");
        EXPECT_FALSE(Exists(d + "/" + name));
        EXPECT_FALSE(HasTemporaryFile(d));
    }
}

// A killed run's temporary file is removed by the next run writing in its
// folder; one whose process still runs (it holds the lock) is left alone.
TEST(ToolOutputFiles, TemporaryFilesOfKilledRunsAreRemovedByTheNextRun) {
    const std::string d = Folder();
    // A process that has ended, as a killed run's has.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string abandoned = d + "/.quillantrix-" + std::to_string(ended) + "-0.tmp";
    // A run that is still writing: its process lives and holds the lock.
    const std::string inUse = d + "/.quillantrix-" + std::to_string(getpid()) + "-1000000.tmp";
    WriteFile(abandoned, "partial");
    WriteFile(inUse, "being written");
    const int fd = open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/out.ppm --fresh --quiet"), 0) << ToolMessage();
    EXPECT_FALSE(Exists(abandoned));
    EXPECT_EQ(ReadFile(inUse), "being written");
    close(fd);
}

}  // namespace
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

using namespace tooltest;

// On Windows a run holds its temporary file open without sharing deletion;
// a killed run's file is removed by the next run writing in its folder,
// one whose process still runs is left alone.
TEST(ToolOutputFiles, TemporaryFilesOfKilledRunsAreRemovedByTheNextRun) {
    const std::string d = FreshTestFolder();
    // A process that has ended, as a killed run's has.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    char command[] = "cmd.exe /c exit 0";
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    const DWORD ended = process.dwProcessId;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string abandoned = d + "/.quillantrix-" + std::to_string(ended) + "-0.tmp";
    // A run that is still writing: this test's own process, holding it.
    const std::string inUse = d + "/.quillantrix-" + std::to_string(GetCurrentProcessId()) + "-1000000.tmp";
    WriteFile(abandoned, "partial");
    WriteFile(inUse, "being written");
    const int held = _sopen(inUse.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, _S_IREAD);
    ASSERT_GE(held, 0);
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/out.ppm --fresh --quiet"), 0) << ToolMessage();
    EXPECT_FALSE(Exists(abandoned));
    EXPECT_EQ(ReadFile(inUse), "being written");
    _close(held);
}

}  // namespace
#endif

// Which files a run of apply reads and writes: never one file in two roles,
// pipes and standard streams read once, and many files graded at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "imagefile/image_io.h"
#include "tool_runner.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

// Standard error with line ends as written on Linux (Windows writes CR LF).
std::string Message() {
    std::string m = ToolMessage();
    m.erase(std::remove(m.begin(), m.end(), '\r'), m.end());
    return m;
}

std::string Folder() { return FreshTestFolder(); }

// Two roles naming one file would lose it (the action text written over
// the photograph): refused before anything is read or written.
TEST(ToolFiles, TwoRolesNamingOneFileAreRefusedAndNothingChanges) {
    const std::string d = Folder();
    const std::string in = d + "/in.ppm";
    fs::copy_file(kPhoto, in);
    const std::string photo = ReadFile(in);
    WriteFile(d + "/out.ppm", "an earlier result");
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {in + " " + d + "/x.ppm --record " + in, "IN and --record name the same file"},
        {in + " " + d + "/out.ppm --record " + d + "/out.ppm", "OUT and --record name the same file"},
        {in + " " + in, "IN and OUT name the same file"},
        {in + " " + d + "/./out.ppm --mask " + d + "/out.ppm", "OUT and --mask name the same file"},
        {in + " " + d + "/out.ppm --settings " + d + "/out.ppm", "OUT and --settings name the same file"},
        {in + " " + d + "/out.ppm --action " + d + "/out.ppm", "OUT and --action name the same file"},
        {in + " " + d + "/out.ppm --registry " + in, "IN and the registry file name the same file"},
        {in + " " + d + "/new.ppm --record " + d + "/new.ppm", "OUT and --record name the same file"},
#if !defined(_WIN32)
        {in + " " + d + "/x.ppm --record " + d + "/hardlink.ppm", "IN and --record name the same file"},
        {in + " " + d + "/x.ppm --record " + d + "/symlink.ppm", "IN and --record name the same file"},
#endif
    };
#if !defined(_WIN32)
    fs::create_hard_link(in, d + "/hardlink.ppm");
    fs::create_symlink("in.ppm", d + "/symlink.ppm");
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(RunTool("apply " + c.args), 1) << c.args;
        EXPECT_NE(ToolMessage().find("quillantrix: " + c.message), std::string::npos) << c.args << ": " << ToolMessage();
        EXPECT_EQ(ReadFile(in), photo) << c.args;
        EXPECT_EQ(ReadFile(d + "/out.ppm"), "an earlier result") << c.args;
        EXPECT_FALSE(Exists(d + "/x.ppm"));
        EXPECT_FALSE(Exists(d + "/new.ppm"));
    }
}

#if !defined(_WIN32)
// A named pipe and /dev/stdin fed by a pipe are read once, as streams, and
// give the same result as the file.
TEST(ToolFiles, PipesAndStandardStreamsAreReadOnceAsStreams) {
    const std::string d = Folder();
    const std::string tool = std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/file.ppm --fresh --contrast 3"), 0) << ToolMessage();
    ASSERT_EQ(mkfifo((d + "/fifo.ppm").c_str(), 0600), 0);
    const std::string commands[] = {
        "cat " + kPhoto + " > " + d + "/fifo.ppm & " + tool + " apply " + d + "/fifo.ppm " + d +
            "/out.ppm --fresh --contrast 3",
        "cat " + kPhoto + " | " + tool + " apply /dev/stdin " + d + "/out.ppm --fresh --contrast 3",
        "cat " + kPhoto + " | " + tool + " apply - " + d + "/out.ppm --fresh --contrast 3",
        "cat " + kPhoto + " | " + tool + " apply - - --format ppm --fresh --contrast 3 | cat > " + d + "/out.ppm",
    };
    for (const std::string& command : commands) {
        fs::remove(d + "/out.ppm");
        const int status = std::system(("timeout 60 sh -c '" + command + "' 2>" + d + "/err.txt").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 0) << command << ": " << ReadFile(d + "/err.txt");
        EXPECT_EQ(ReadFile(d + "/out.ppm"), ReadFile(d + "/file.ppm")) << command;
    }
    // What is wrong with standard input is said of standard input.
    const int status = std::system(("echo junk | " + tool + " apply - " + d + "/out.ppm 2>" + d + "/err.txt").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadFile(d + "/err.txt"), "quillantrix: 'standard input': not a TIFF, PNG, JPEG or netpbm image file; nothing was written\n");
}
#endif

// A broken file in the middle of a batch: the others are graded all the
// same, each with the same grade, and the run ends with the failures
// listed and a non-zero exit.
TEST(ToolFiles, ABatchGoesOnPastABrokenFileAndListsIt) {
    const std::string d = Folder();
    fs::create_directories(d + "/in");
    fs::create_directories(d + "/out");
    fs::copy_file(kPhoto, d + "/in/first.ppm");
    WriteFile(d + "/in/broken.ppm", "P6\n451 300\n255\nnot enough");
    fs::copy_file(kPhoto, d + "/in/last.ppm");
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/single.pam --fresh --saturation 1.4"), 0) << ToolMessage();
    EXPECT_EQ(RunTool("apply " + d + "/in/first.ppm " + d + "/in/broken.ppm " + d + "/in/last.ppm --output-dir " + d +
                      "/out --format pam --fresh --saturation 1.4"),
              2);
    const std::string message = Message();
    EXPECT_NE(message.find("quillantrix: 1 of 3 files failed:\n  '" + d + "/in/broken.ppm' is truncated\n"),
              std::string::npos)
        << message;
    EXPECT_EQ(ReadFile(d + "/out/first.pam"), ReadFile(d + "/single.pam"));
    EXPECT_EQ(ReadFile(d + "/out/last.pam"), ReadFile(d + "/single.pam"));
    EXPECT_FALSE(Exists(d + "/out/broken.pam"));

    // Two inputs of one name would write one output twice.
    fs::create_directories(d + "/other");
    fs::copy_file(kPhoto, d + "/other/first.ppm");
    EXPECT_EQ(RunTool("apply " + d + "/in/first.ppm " + d + "/other/first.ppm --output-dir " + d + "/out --fresh"), 1);
    EXPECT_NE(ToolMessage().find("output and output name the same file"), std::string::npos) << ToolMessage();
}

// Every file of a batch gets the grade the run began with, though the
// filter remembers its values after each file.
TEST(ToolFiles, EveryFileOfABatchGetsTheRememberedValuesTheRunBeganWith) {
    const std::string d = Folder();
    const std::string registry = d + "/registry.json";
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + d + "/first.ppm --registry " + registry + " --contrast 7"), 0);
    fs::create_directories(d + "/out");
    fs::copy_file(kPhoto, d + "/a.ppm");
    fs::copy_file(kPhoto, d + "/b.ppm");
    ASSERT_EQ(RunTool("apply " + d + "/a.ppm " + d + "/b.ppm --output-dir " + d + "/out --registry " + registry +
                      " --verbose"),
              0)
        << ToolMessage();
    EXPECT_EQ(ReadFile(d + "/out/a.ppm"), ReadFile(d + "/first.ppm"));
    EXPECT_EQ(ReadFile(d + "/out/b.ppm"), ReadFile(d + "/first.ppm"));
    // The summary says where the contrast came from.
    EXPECT_NE(Message().find("contrast          7  (remembered)"), std::string::npos) << ToolMessage();
}

}  // namespace

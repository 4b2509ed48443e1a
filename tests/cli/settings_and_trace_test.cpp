// The tool's settings commands, --settings on apply, and --trace.
#include <gtest/gtest.h>

#include <cstdio>

#include "tool_runner.h"

namespace {

using tooltest::Exists;
using tooltest::ReadFile;
using tooltest::RunTool;
using tooltest::TestName;
using tooltest::ToolMessage;
using tooltest::ToolOutput;

// Values whose big-endian encodings hold the bytes 0x0A and 0x1A.
const std::string kAwkwardValues = "--contrast 6.5 --r-luma-coef 0.0271 --brightness 0.09";

// Saves the awkward values, checks the file and what show prints, then checks that --settings
// gives the same image bytes as the same options, and that a later option overrides the file.
TEST(ToolSettings, SaveShowAndApplyGiveTheSameGradeAsOptions) {
    const std::string qvz = TestName() + ".qvz";
    ASSERT_EQ(RunTool("settings save " + qvz + " " + kAwkwardValues + " --ignore-selection"), 0)
        << ToolMessage();
    EXPECT_EQ(ReadFile(qvz).size(), 84u);
    ASSERT_EQ(RunTool("settings show " + qvz), 0) << ToolMessage();
    const std::string shown = ToolOutput();
    // show prints 17 significant digits, so 0.09 appears as 0.089999999999999997, the nearest
    // double to it.
    for (const char* expected : {"brightness      0.089999999999999997", "contrast        6.5",
                                 "R luma coef     0.027099999999999999", "flag byte       1"})
        EXPECT_NE(shown.find(expected), std::string::npos) << shown;

    const std::string viaSettings = TestName() + "_settings.ppm";
    const std::string viaOptions = TestName() + "_options.ppm";
    const std::string overridden = TestName() + "_overridden.ppm";
    ASSERT_EQ(RunTool("apply " + tooltest::kPhoto + " " + viaSettings + " --fresh --settings " + qvz), 0)
        << ToolMessage();
    ASSERT_EQ(RunTool("apply " + tooltest::kPhoto + " " + viaOptions + " --fresh " + kAwkwardValues), 0)
        << ToolMessage();
    // --contrast 0 comes after --settings and replaces the file's 6.5, so this image must differ.
    ASSERT_EQ(RunTool("apply " + tooltest::kPhoto + " " + overridden + " --fresh --settings " + qvz +
                      " --contrast 0"),
              0)
        << ToolMessage();
    EXPECT_EQ(ReadFile(viaSettings), ReadFile(viaOptions));
    EXPECT_NE(ReadFile(viaSettings), ReadFile(overridden));
}

TEST(ToolSettings, BadSettingsFilesAreFileErrorsAndWriteNothing) {
    const std::string notSettings = TestName() + "_not.qvz";
    const std::string truncated = TestName() + "_short.qvz";
    const std::string full = TestName() + "_full.qvz";
    tooltest::WriteFile(notSettings, "Quillantrix ver2 and more bytes than a header");
    ASSERT_EQ(RunTool("settings save " + full), 0) << ToolMessage();
    // Only the first 40 bytes are kept, leaving too few bytes for all eight values.
    tooltest::WriteFile(truncated, ReadFile(full).substr(0, 40));
    // Contrast (the second value) as an infinity, which options refuse too.
    const std::string infinite = TestName() + "_inf.qvz";
    // Overwrites eight bytes at offset 25; the explicit length 8 keeps the NUL bytes in the
    // replacement string.
    tooltest::WriteFile(infinite, ReadFile(full).replace(25, 8, std::string("\x7f\xf0\0\0\0\0\0\0", 8)));
    const std::string out = TestName() + ".ppm";
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {"missing.qvz", "cannot open"},
        {notSettings, "not a Quillantrix settings file"},
        {truncated, "holds only 2 of the 8 values"},
        {infinite, "holds an infinite value (value 2 of 8)"},
    };
    // Each bad file makes apply exit with 2 and name the problem, and no output image is written.
    for (const Case& c : cases) {
        EXPECT_EQ(RunTool("apply " + tooltest::kPhoto + " " + out + " --fresh --settings " + c.file), 2) << c.file;
        EXPECT_NE(ToolMessage().find(c.message), std::string::npos) << ToolMessage();
        EXPECT_FALSE(Exists(out));
    }
    // show also exits with 2 on a short file, but still prints the values it has and marks the
    // others "(missing)".
    EXPECT_EQ(RunTool("settings show " + truncated), 2);
    EXPECT_NE(ToolOutput().find("(missing)"), std::string::npos) << ToolOutput();

    // Bytes after the end are ignored, but not silently.
    const std::string longer = TestName() + "_longer.qvz";
    tooltest::WriteFile(longer, ReadFile(full) + "more");
    for (const std::string& command : {"apply " + tooltest::kPhoto + " " + out + " --fresh --settings " + longer,
                                       "settings show " + longer}) {
        EXPECT_EQ(RunTool(command), 0) << command << ": " << ToolMessage();
        // The warning goes to standard error with the tool's prefix and the quoted path, and the
        // run still exits 0.
        EXPECT_NE(ToolMessage().find("quillantrix: warning: '" + longer + "' has bytes after the end of the settings"),
                  std::string::npos)
            << ToolMessage();
    }
    std::remove(out.c_str());
}

TEST(ToolTrace, LogsTheSelectorsAndCallbacksOfARun) {
    const std::string out = TestName() + ".ppm";
    ASSERT_EQ(RunTool("apply " + tooltest::kPhoto + " " + out + " --fresh --trace --saturation 1.3"), 0)
        << ToolMessage();
    const std::string log = ToolMessage();
    // Checks substrings from the trace on standard error: selector calls, handle and buffer calls,
    // the satU key read as a double with value 1.3, and progress.
    for (const char* expected : {"trace: -> Parameters", "trace: <- Finish result 0", "trace: handle new(",
                                 "trace: buffer allocate(16392)", "trace: descriptor getKey -> 'satU' 'doub'",
                                 "trace: descriptor getFloat -> 0, 1.3", "trace: advanceState out (top 0",
                                 "inputRate 1.0", "trace: progress "})
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
}

}  // namespace

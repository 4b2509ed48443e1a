// The tool's parameters, actions and registry, each run a process of its
// own: a recorded action replays the same pixels in another process, and
// the registry file carries the last run's values to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scripting/action_file.h"
#include "suites/buffer_suite.h"
#include "engine_reference.h"
#include "suites/fault_injection.h"
#include "imagefile/image_io.h"
#include "scripting/registry_file.h"
#include "tool_runner.h"

namespace {

using namespace tooltest;

// Defaults in the order brightness, contrast, bright adjust, saturation, luminance comp, then the
// R, G and B coefficients, as the params listing shows them.
const ParameterValues kDefaults = {{1.0, 0.0, 0.75, 1.0, 1.0, 0.2126, 0.7152, 0.0722}};

// Reference pixels: reads the test photo and runs the engine in this process, with its own buffer
// suite and a default fault injector, for comparison with the tool's output.
qhost::ImageBuffer Expected(const ParameterValues& values) {
    qhost::Document doc = qhost::MakeDocument(qhost::ReadImage(kPhoto));
    qhost::Accounting accounting;
    qhost::FaultInjector faults;
    qhost::BufferSuite buffers(accounting, faults);
    ApplyEngineDirectly(doc, values, buffers);
    return doc.image;
}

// Compares only decoded pixels, so file header bytes do not matter.
bool SamePixels(const std::string& a, const std::string& b) {
    return qhost::ReadImage(a).pixels == qhost::ReadImage(b).pixels;
}

// The parameter takes a four-letter literal plus its terminator; -12345.0 marks a missing key, so
// an equality check on it fails clearly instead of matching 0.
double FloatOf(const qhost::Descriptor& d, const char (&key)[5]) {
    const qhost::DescriptorItem* item = d.find(FourCC(key));
    return item != nullptr ? item->floatValue : -12345.0;
}

TEST(ToolActions, ARecordedActionReplaysTheSamePixelsInAnotherProcess) {
    const std::string name = TestName();
    const std::string recorded = name + "_recorded.ppm", replayed = name + "_replayed.ppm";
    const std::string action = name + ".qaction";
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + recorded + " --fresh --quiet --brightness 1.2 --contrast 10 "
                      "--saturation 1.3 --b-luma-coef 0.1 --set Gcoe=0.55 --record " + action),
              0)
        << ToolMessage();
    // The values as typed, exactly.
    const qhost::Descriptor d = qhost::ReadActionFile(action).descriptor();
    // Exact equality: the action keeps the typed decimals with no rounding.
    EXPECT_EQ(FloatOf(d, "brgH"), 1.2);
    EXPECT_EQ(FloatOf(d, "conT"), 10.0);
    EXPECT_EQ(FloatOf(d, "satU"), 1.3);
    EXPECT_EQ(FloatOf(d, "Bcoe"), 0.1);
    EXPECT_EQ(FloatOf(d, "Gcoe"), 0.55);
    // ignS is absent because --ignore-selection was not given.
    EXPECT_EQ(d.find(FourCC("ignS")), nullptr);

    ASSERT_EQ(RunTool("apply " + kPhoto + " " + replayed + " --fresh --quiet --action " + action), 0) << ToolMessage();
    EXPECT_TRUE(SamePixels(recorded, replayed));
    // The replay's values in kDefaults order, with the typed ones filled in: Gcoe at index 6 and
    // Bcoe at index 7.
    const ParameterValues used = {{1.2, 10.0, 0.75, 1.3, 1.0, 0.2126, 0.55, 0.1}};
    EXPECT_TRUE(qhost::ReadImage(replayed).pixels == Expected(used).pixels);
}

TEST(ToolActions, OptionsBesideAnActionOverrideItsValues) {
    const std::string name = TestName();
    const std::string action = name + ".qaction", again = name + "_again.qaction";
    // Written by hand: comments, Windows line ends and a hexadecimal float.
    WriteFile(action,
              "# a hand-written grade\r\n"
              "brgH float 1.25\r\n"
              "\r\n"
              "conT   float  0x1.4p+3   # 10\r\n"
              "satU float 1.5\r\n");
    // --contrast 0 overrides the action's 10 (0x1.4p+3 is 1.25 times 8), and --record writes the
    // combined values.
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + name + ".ppm --fresh --quiet --action " + action +
                      " --contrast 0 --ignore-selection --record " + again),
              0)
        << ToolMessage();
    const qhost::Descriptor d = qhost::ReadActionFile(again).descriptor();
    EXPECT_EQ(FloatOf(d, "brgH"), 1.25);
    EXPECT_EQ(FloatOf(d, "conT"), 0.0);
    EXPECT_EQ(FloatOf(d, "satU"), 1.5);
    // lumC, which appears nowhere in the input, is recorded with its default 1.0.
    EXPECT_EQ(FloatOf(d, "lumC"), 1.0);
    ASSERT_FALSE(d.items.empty());
    EXPECT_EQ(d.items.back().key, FourCC("ignS"));
    EXPECT_TRUE(d.items.back().booleanValue);
}

TEST(ToolRegistry, CarriesTheLastRunsValuesToTheNextProcess) {
    const std::string name = TestName();
    const std::string registry = name + "_registry.json";
    const std::string first = name + "_1.ppm", second = name + "_2.ppm", fresh = name + "_fresh.ppm",
                      cleared = name + "_cleared.ppm";
    // Removes a leftover registry so the first run starts with none.
    std::remove(registry.c_str());
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + first + " --quiet --registry " + registry +
                      " --contrast 10 --saturation 0.5"),
              0)
        << ToolMessage();
    ASSERT_TRUE(Exists(registry));
    // The second run gives no values, so it matches the first only if it read them back from the
    // registry.
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + second + " --quiet --registry " + registry), 0) << ToolMessage();
    EXPECT_TRUE(SamePixels(first, second));

    // --fresh starts from the defaults and leaves the file alone.
    const std::string remembered = ReadFile(registry);
    // No --registry option and --fresh: the run must neither read nor change the file.
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + fresh + " --quiet --fresh --brightness 1.5"), 0) << ToolMessage();
    EXPECT_EQ(ReadFile(registry), remembered);

    ASSERT_EQ(RunTool("registry show --registry " + registry), 0) << ToolMessage();
    EXPECT_NE(ToolOutput().find("conT  float    10"), std::string::npos) << ToolOutput();
    EXPECT_NE(ToolOutput().find("satU  float    0.5"), std::string::npos) << ToolOutput();

    ASSERT_EQ(RunTool("registry clear --registry " + registry), 0) << ToolMessage();
    // clear deletes the file, so the next run falls back to the defaults.
    EXPECT_FALSE(Exists(registry));
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + cleared + " --quiet --registry " + registry), 0) << ToolMessage();
    EXPECT_TRUE(qhost::ReadImage(cleared).pixels == Expected(kDefaults).pixels);
}

TEST(ToolRegistry, TheEnvironmentChoosesTheFileWhenNoOptionDoes) {
    const std::string name = TestName();
    const std::string registry = name + "_registry.json";
    std::remove(registry.c_str());
    SetEnvironment("QUILLANTRIX_REGISTRY", registry);
    const int code = RunTool("apply " + kPhoto + " " + name + ".ppm --quiet --contrast 3");
    // Reset before the assertion, so a failed run cannot leave the variable set for later tests.
    SetEnvironment("QUILLANTRIX_REGISTRY", "");
    ASSERT_EQ(code, 0) << ToolMessage();
    const std::optional<qhost::RegistryEntries> entries = qhost::PeekRegistryFile(registry);
    ASSERT_TRUE(entries.has_value());
    // The single entry is the one this run saved.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(FloatOf(entries->begin()->second.descriptor, "conT"), 3.0);
}

TEST(ToolRegistry, ACorruptFileIsMovedAsideAndTheRunGoesOn) {
    const std::string name = TestName();
    const std::string registry = name + "_registry.json";
    // Valid header, then cut off inside an entry.
    const std::string garbage = "{\"format\": \"quillantrix-registry\", \"version\": 1, \"entries\": {\"x\": [[";
    WriteFile(registry, garbage);
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + name + ".ppm --quiet --registry " + registry + " --contrast 4"), 0)
        << ToolMessage();
    const std::string message = ToolMessage();
    EXPECT_NE(message.find("is corrupt"), std::string::npos) << message;
    const std::string marker = "moved it to '";
    const size_t at = message.find(marker);
    ASSERT_NE(at, std::string::npos) << message;
    // The path lies between the marker and the next quote; its length is that quote's position
    // minus the start of the path.
    const std::string moved = message.substr(at + marker.size(), message.find('\'', at + marker.size()) - at - marker.size());
    EXPECT_EQ(ReadFile(moved), garbage);
    std::remove(moved.c_str());  // one is left by every run otherwise
    // The run's values were remembered in a new file.
    const std::optional<qhost::RegistryEntries> entries = qhost::PeekRegistryFile(registry);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(FloatOf(entries->begin()->second.descriptor, "conT"), 4.0);
}

TEST(ToolParameters, ParamsListsTheTerminologyWithTheOptions) {
    ASSERT_EQ(RunTool("params"), 0) << ToolMessage();
    const std::string out = ToolOutput();
    struct Row {
        const char* name;
        const char* option;
        const char* key;
        const char* description;
    } rows[] = {
        {"brightness", "--brightness", "brgH", "brightness amount"},
        {"contrast", "--contrast", "conT", "contrast amount"},
        {"brightAdjust", "--bright-adjust", "bAdj", "brightness/contrast adjust"},
        {"saturation", "--saturation", "satU", "saturation"},
        {"luminance comp", "--luminance-comp", "lumC", "luminance compensation"},
        {"R luma coef", "--r-luma-coef", "Rcoe", "Red luminance coefficient"},
        {"G luma coef", "--g-luma-coef", "Gcoe", "Green luminance coefficient"},
        {"B luma coef", "--b-luma-coef", "Bcoe", "Blue luminance coefficient"},
        {"ignore selection", "--ignore-selection", "ignS", "entire-image flag: recorded"},
    };
    for (const Row& r : rows) {
        // The name with a trailing space finds that row; the option, key and description must each
        // follow a space on the same line.
        const size_t start = out.find(std::string(r.name) + " ");
        ASSERT_NE(start, std::string::npos) << r.name << "\n" << out;
        const std::string line = out.substr(start, out.find('\n', start) - start);
        for (const char* part : {r.option, r.key, r.description})
            EXPECT_NE(line.find(std::string(" ") + part), std::string::npos) << part << " in: " << line;
    }
}

// Command-line mistakes exit with 1 and action-file problems with 2; in every case no output image
// may exist.
TEST(ToolParameters, BadParametersAndActionsAreReportedAndNothingIsWritten) {
    const std::string name = TestName();
    const std::string out = name + "_out.ppm";
    const std::string malformed = name + "_malformed.qaction", mistyped = name + "_mistyped.qaction";
    WriteFile(malformed, "brgH float 1.1\n# fine so far\nconT float\n");
    WriteFile(mistyped, "brgH float 1.1\nconT integer 5\n");
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"--brightnes 2", 1, "unknown option '--brightnes' (did you mean --brightness?)"},
        {"--frobnicate", 1, "--luminance-comp"},
        {"--brightness abc", 1, "--brightness: 'abc' is not a number"},
        {"--brightness inf", 1, "is not a finite number"},
        {"--contrast 1.5x", 1, "'1.5x' is not a number"},
        {"--proxy-zoom-level 1.5", 1, "is not an integer"},
        {"--ignore-selection=maybe", 1, "is not true or false"},
        {"--set Xtra=1", 1, "'Xtra' is not a parameter key of this filter; the keys are brgH, conT"},
        {"--set brgH", 1, "--set takes KEY=VALUE"},
        {"--brightness 1 --set brgH=2", 1, "given twice"},
        {"--registry " + name + ".json", 1, "excludes"},
        {"extra.ppm", 1, "apply takes IN OUT, or IN... --output-dir DIR (got 3 file names)"},
        {"--action " + name + "_missing.qaction", 2, "cannot open action file"},
        {"--action " + malformed, 2, "line 3: expected KEY TYPE VALUE, found 2 fields"},
        {"--action " + mistyped, 2, "line 2: conT (contrast) takes a float value, not integer"},
#if !defined(_WIN32)
        // Only the Windows module has the dialog so far.
        {"--dialog", 1, "--dialog needs the Windows build"},
#endif
    };
    for (const Case& c : cases) {
        // Removed first, so the Exists check reflects only this case.
        std::remove(out.c_str());
        EXPECT_EQ(RunTool("apply " + kPhoto + " " + out + " --fresh " + c.args), c.code) << c.args;
        EXPECT_NE(ToolMessage().find(c.message), std::string::npos) << c.args << ": " << ToolMessage();
        EXPECT_FALSE(Exists(out)) << c.args;
    }
}

}  // namespace

namespace {

using namespace tooltest;

// Standard error with line ends as written on Linux (Windows writes CR LF).
std::string Message() {
    std::string m = ToolMessage();
    // Drops carriage returns so the expected text, written with bare newlines, matches on both
    // platforms.
    m.erase(std::remove(m.begin(), m.end(), '\r'), m.end());
    return m;
}

// The tool says what it does: values beyond the engine's range are named
// with the value used, ranges are listed, the summary goes where someone
// reads it, and every message (the parser's too) is the tool's.
TEST(ToolSaysWhatItDoes, RangesWarningsSummaryAndMessages) {
    const std::string out = TestName() + ".ppm";
    // Out-of-range values are clamped to the engine's range, and each one gets a warning naming
    // the value used.
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + out + " --fresh --brightness 5 --contrast -30"), 0) << ToolMessage();
    // Standard error is a file here: warnings, but no summary.
    EXPECT_EQ(Message(),
              "quillantrix: warning: brightness 5 is outside the engine's range (slider 0 to 2, engine -20 to 2, "
              "default 1); 2 is used\n"
              "quillantrix: warning: contrast -30 is outside the engine's range (slider 0 to 30, engine magnitude up "
              "to 1000, default 0); 30 is used\n");
    // --verbose forces the summary, showing each value and where it came from.
    ASSERT_EQ(RunTool("apply " + kPhoto + " " + out + " --fresh --saturation 1.5 --verbose"), 0) << ToolMessage();
    for (const char* expected : {"Wrote ", "Values used:", "saturation        1.5  (option)",
                                 "contrast          0  (default)"})
        EXPECT_NE(ToolMessage().find(expected), std::string::npos) << expected << "\n" << ToolMessage();
    // -q with no adjusted values leaves standard error empty.
    ASSERT_EQ(RunTool("apply -q " + kPhoto + " " + out + " --fresh"), 0);
    EXPECT_EQ(ToolMessage(), "");

    ASSERT_EQ(RunTool("params"), 0);
    EXPECT_NE(ToolOutput().find("slider 0 to 3, engine -1000 to 1000, default 1"), std::string::npos) << ToolOutput();
    EXPECT_EQ(ToolOutput().find("filter entire image"), std::string::npos) << ToolOutput();
    ASSERT_EQ(RunTool("apply --help"), 0);
    EXPECT_NE(ToolOutput().find("slider 0 to 2, engine -20 to 2, default 1"), std::string::npos);

    ASSERT_EQ(RunTool("--version"), 0);
    // rfind(prefix, 0) == 0 tests that the version line begins with the tool's name.
    EXPECT_EQ(ToolOutput().rfind("quillantrix ", 0), 0u) << ToolOutput();
    EXPECT_EQ(RunTool("apply"), 1);
    EXPECT_EQ(ToolMessage().rfind("quillantrix: ", 0), 0u) << ToolMessage();

    // "--" ends the options: a file name may start with a dash.
    const std::string dashed = "-" + TestName() + ".ppm";
    // Everything after "--" is a file name, so the output may begin with a dash.
    EXPECT_EQ(RunTool("apply --fresh -- " + kPhoto + " " + dashed), 0) << ToolMessage();
    EXPECT_TRUE(Exists(dashed));
    std::remove(dashed.c_str());
    std::remove(out.c_str());
}

}  // namespace

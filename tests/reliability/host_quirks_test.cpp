// Hosts that behave unlike the common case, each a named host setting: the
// plug-in must still filter correctly or fail cleanly.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "engine_reference.h"
#include "fake_dialog.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

using qhost::ColorModel;
using qhost::Document;

// The values the fake dialog writes into the globals whenever it opens. The expected image is
// built from the same values.
const ParameterValues kGrade = {{0.8, 15.0, 0.5, 1.8, 1.0, 0.3, 0.6, 0.1}};

// name appears in failure messages and, through QuirkName, in the test name. apply changes the
// host's settings before any run.
struct Quirk {
    const char* name;
    std::function<void(qhost::HostSettings&)> apply;
};

class HostQuirks : public PluginHostTest, public ::testing::WithParamInterface<Quirk> {};

TEST_P(HostQuirks, TwoRunsFilterExactlyAsTheEngine) {
    // Settings are applied before the first run, so both runs see the quirk.
    GetParam().apply(host->settings());
    TheFakeDialog().answerOK = true;
    TheFakeDialog().whileOpen = [] { gParams->values = kGrade; };
    for (int run = 0; run < 2; ++run) {
        // Each run starts from a fresh copy of the pattern, so run 1 filters the original rather
        // than run 0's output.
        Document doc = PatternDocument(37, 23, ColorModel::RGB, 16);
        Document expected = doc;
        // The expected image is the engine applied straight to a copy, using the host's buffers.
        ApplyEngineDirectly(expected, kGrade, host->buffers());
        // Without a descriptor, the first run asks for the dialog; later
        // runs filter with the values the first one ended with (unless
        // the host forgets them, when the dialog comes again).
        ASSERT_EQ(host->Run(doc).result, noErr) << GetParam().name << " run " << run;
        // Pixels must match exactly; no tolerance is allowed.
        EXPECT_TRUE(doc.image.pixels == expected.image.pixels) << GetParam().name << " run " << run;
    }
    // Only a host that forgets its handles has a known count: the dialog on both runs. With
    // handles kept, the count is not checked.
    if (!host->settings().keepHandlesBetweenRuns) {
        EXPECT_EQ(TheFakeDialog().timesShown, 2);
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_',
// e.g. "tiny maxSpace" becomes "tiny_maxSpace". The cast avoids passing a negative char to
// isalnum.
std::string QuirkName(const ::testing::TestParamInfo<Quirk>& info) {
    std::string n;
    for (const char* c = info.param.name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

// "ordinary host" changes nothing and is the baseline for the other settings.
INSTANTIATE_TEST_SUITE_P(
    Settings, HostQuirks,
    ::testing::Values(
        Quirk{"ordinary host", [](qhost::HostSettings&) {}},
        Quirk{"keeps neither handle between runs",
              [](qhost::HostSettings& s) { s.keepHandlesBetweenRuns = false; }},
        Quirk{"no basic suite", [](qhost::HostSettings& s) { s.basicSuite = false; }},
        Quirk{"no descriptor procedures", [](qhost::HostSettings& s) { s.descriptorProcs = false; }},
        Quirk{"tiny maxSpace", [](qhost::HostSettings& s) { s.maxSpace = 64; }},
        Quirk{"tiles of one pixel", [](qhost::HostSettings& s) { s.tileWidth = s.tileHeight = 1; }},
        Quirk{"one tile for the whole image",
              [](qhost::HostSettings& s) { s.tileWidth = s.tileHeight = 32767; }},
        Quirk{"no big-document data", [](qhost::HostSettings& s) { s.bigDocumentData = false; }},
        Quirk{"output tiles copied and written back",
              [](qhost::HostSettings& s) { s.directOutputTiles = false; }},
        Quirk{"input tiles shared with the output",
              [](qhost::HostSettings& s) { s.sharedInputTiles = true; }}),
    QuirkName);

// A traced host and an untraced one run the same document twice with the same dialog values. Equal
// pixels show that tracing changes no output.
TEST_F(PluginHostTest, TraceLogsEveryKindOfCallAndChangesNothing) {
    Document traced = PatternDocument(30, 20, ColorModel::RGB, 8);
    Document plain = traced;
    std::vector<std::string> lines;
    TheFakeDialog().answerOK = true;
    TheFakeDialog().whileOpen = [] { gParams->values = kGrade; };
    // The sink receives one trace line per call and keeps it for the checks below.
    host->trace().setSink([&lines](const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(host->Run(traced).result, noErr);
    ASSERT_EQ(host->Run(traced).result, noErr);

    // Default settings and no sink; TheFakeDialog still supplies kGrade here.
    qhost::FilterHost other(&PluginMain);
    ASSERT_EQ(other.Run(plain).result, noErr);
    ASSERT_EQ(other.Run(plain).result, noErr);
    EXPECT_TRUE(traced.image.pixels == plain.image.pixels);

    // Each fragment needs to appear in at least one line. Order and repetition are not checked.
    for (const char* expected :
         {"-> Parameters", "<- Start result 0", "handle new(", "handle lock(", "handle unlock(",
          "buffer allocate(16388) -> 0", "buffer free(", "basic AcquireSuite(\"61e608b0",
          "registry Get(\"b946c8cd", "action GetFloat('brgH') -> 0, 0.80000000000000004",
          "action PutFloat('conT', 15) -> 0", "registry Register(", "descriptor openWrite()",
          "descriptor putFloat('satU', 1.8", "advanceState out (top 0, left 0, bottom 20, right 30) planes 0..2 inputRate 1.0",
          "progress 1/1"}) {
        bool found = false;
        for (const std::string& l : lines) found = found || l.find(expected) != std::string::npos;
        EXPECT_TRUE(found) << "no trace line contains: " << expected;
    }
    // Each sink call must carry a single line with no embedded newline.
    for (const std::string& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos);
}

}  // namespace

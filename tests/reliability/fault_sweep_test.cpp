// A whole run on a small image, repeated with each host allocation, lock,
// advanceState and suite acquisition failing in turn. Every run must end
// with a result code, leave no leak or imbalance behind, and leave the
// document either unchanged or exactly as a fault-free run makes it.
#include <gtest/gtest.h>

#include "scripting/descriptor.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"

namespace {

using qhost::ColorModel;
using qhost::Document;
using qhost::FaultKind;

const ParameterValues kGrade = {{1.2, 6.0, 0.8, 1.6, 0.7, 0.25, 0.65, 0.1}};

qhost::Descriptor GradeScript() {
    const DescriptorKeyID keys[8] = {FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"),
                                     FourCC("lumC"), FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe")};
    qhost::Descriptor d;
    for (int i = 0; i < 8; ++i) d.items.push_back(qhost::DescriptorItem::Float(keys[i], kGrade[size_t(i)]));
    return d;
}

struct RunResult {
    int16_t result = 0;
    qhost::PixelStorage pixels;
    int events = 0;
    std::vector<std::string> problems;
};

// Two runs in one host (the second starts from what the first left in
// the registry and the records), the chosen fault armed for the pair.
RunResult TwoRuns(int depth, FaultKind kind, int nth) {
    qhost::FilterHost host(&PluginMain);
    host.settings().tileWidth = 16;
    host.settings().tileHeight = 16;
    host.faults().failNth(kind, nth);
    Document doc = PatternDocument(40, 24, ColorModel::RGB, depth);
    RunResult out;
    for (int run = 0; run < 2; ++run) {
        host.SetScript(GradeScript(), plugInDialogDontDisplay);
        int16_t r = host.Run(doc).result;
        if (r != noErr && out.result == noErr) out.result = r;
    }
    out.pixels = doc.image.pixels;
    out.events = host.faults().count(kind);
    host.Unload();
    out.problems = host.accounting().problems();
    return out;
}

class FaultSweep : public ::testing::TestWithParam<std::tuple<FaultKind, int>> {};

TEST_P(FaultSweep, EveryFailureEndsCleanly) {
    const FaultKind kind = std::get<0>(GetParam());
    const int depth = std::get<1>(GetParam());
    const RunResult clean = TwoRuns(depth, kind, 0);
    ASSERT_EQ(clean.result, noErr);
    ASSERT_TRUE(clean.problems.empty());
    ASSERT_GT(clean.events, 0);
    const Document original = PatternDocument(40, 24, ColorModel::RGB, depth);
    Document once = original;
    for (int nth = 1; nth <= clean.events; ++nth) {
        const RunResult r = TwoRuns(depth, kind, nth);
        for (const std::string& p : r.problems) ADD_FAILURE() << "event " << nth << ": " << p;
        // The document is the fault-free result, or the result of the one
        // run that succeeded, or untouched.
        const bool asClean = r.pixels == clean.pixels;
        const bool untouched = r.pixels == original.image.pixels;
        bool oneRun = false;
        if (!asClean && !untouched) {
            qhost::FilterHost single(&PluginMain);
            single.settings().tileWidth = single.settings().tileHeight = 16;
            Document d = original;
            single.SetScript(GradeScript(), plugInDialogDontDisplay);
            single.Run(d);
            oneRun = r.pixels == d.image.pixels;
        }
        EXPECT_TRUE(asClean || untouched || oneRun) << "event " << nth << " left the image half-filtered";
        if (r.result != noErr) {
            EXPECT_TRUE(r.result == memFullErr || r.result == -4242 || r.result == filterBadParameters)
                << "event " << nth << ": unexpected result " << r.result;
        }
    }
}

std::string SweepName(const ::testing::TestParamInfo<std::tuple<FaultKind, int>>& info) {
    static const char* const kKinds[] = {"Allocation", "Lock", "AdvanceState", "SuiteAcquisition"};
    return std::string(kKinds[int(std::get<0>(info.param))]) + "_" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, FaultSweep,
    ::testing::Combine(::testing::Values(FaultKind::Allocation, FaultKind::Lock,
                                         FaultKind::AdvanceState, FaultKind::SuiteAcquisition),
                       ::testing::Values(8, 16, 32)),
    SweepName);

}  // namespace

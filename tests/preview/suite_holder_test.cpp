// The property suite's holder: acquired on first use and kept, released
// once, and an acquisition failure raised with its code and remembered.
#include <gtest/gtest.h>

#include "hostutil/property_suite_holder.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;
using qhost::Document;
using qhost::FaultKind;

// Fixture with two helpers: one counts the property suite's outstanding acquisitions in the host's
// basic suite, and one turns the holder's raised code into a return value.
class SuiteHolder : public PreviewTest {
protected:
    // Counts acquisitions not yet released. After any number of uses this stays at 1 if the holder
    // acquires only once.
    int Outstanding() { return host->basic().Outstanding(kPSPropertySuite, kPSPropertySuiteVersion); }
    // The code the holder raises on acquisition, or 0 when it raises none.
    static uint32_t AcquisitionFailure() {
        // Only a uint32_t is caught, so any other thrown type leaves the helper and fails the
        // test.
        try {
            sPSProperty.AcquireSuite();
        } catch (uint32_t code) {
            return code;
        }
        return 0;
    }
};

TEST_F(SuiteHolder, AcquiredOnFirstUseKeptAndReleasedOnce) {
    Document doc = PatternDocument(8, 8, ColorModel::RGB, 8);
    InDialog(doc, 10, 10, [&] {
        // The holder starts empty: nothing is acquired before the first call that needs the
        // property suite.
        EXPECT_EQ(sPSProperty.get(), nullptr);
        // This is the first use, and it triggers the acquisition. The value 999 reaches the host
        // as simpleValue, as checked below.
        EXPECT_EQ(PISetWatchSuspension(999), noErr);
        EXPECT_NE(sPSProperty.get(), nullptr);
        EXPECT_EQ(PISetWatchSuspension(12), noErr);
        EXPECT_EQ(Outstanding(), 1);  // kept, not acquired again
        // Each call sets the property once, so two calls leave two recorded sets, in call order.
        ASSERT_EQ(host->properties().setCalls().size(), 2u);
        const qhost::PropertySetCall& first = host->properties().setCalls()[0];
        EXPECT_EQ(first.signature, FourCC("8BIM"));
        EXPECT_EQ(first.key, FourCC("wtch"));
        EXPECT_EQ(first.index, 0);
        EXPECT_EQ(first.simpleValue, 999);
        // Index 0 and a null complex value make this a simple-value set.
        EXPECT_EQ(first.complexValue, nullptr);
        EXPECT_EQ(host->properties().setCalls()[1].simpleValue, 12);

        // Gives back the single acquisition and empties the holder.
        ReleaseSuiteHolders();
        EXPECT_EQ(sPSProperty.get(), nullptr);
        EXPECT_EQ(Outstanding(), 0);
        ReleaseSuiteHolders();  // empty: nothing to give back
        EXPECT_EQ(Outstanding(), 0);
    });
}

TEST_F(SuiteHolder, AFailedAcquisitionRaisesTheHostsCodeAndLeavesTheHolderEmpty) {
    Document doc = PatternDocument(8, 8, ColorModel::RGB, 8);
    // The host answers a request for this suite with nothing, so acquisition reports the suite as
    // not found.
    host->basic().Provide(kPSPropertySuite, kPSPropertySuiteVersion, nullptr);
    InDialog(doc, 10, 10, [&] {
        EXPECT_EQ(AcquisitionFailure(), uint32_t(kSPSuiteNotFoundError));
        // lastError keeps the code as a signed int32_t while the raised code is a uint32_t, hence
        // the cast on the line above.
        EXPECT_EQ(sPSProperty.lastError(), kSPSuiteNotFoundError);
        EXPECT_EQ(sPSProperty.get(), nullptr);
        // The holder stays empty, so each later use tries again, throws again, and never reaches
        // the host's property procedures.
        EXPECT_THROW(PISetWatchSuspension(999), uint32_t);
        EXPECT_TRUE(host->properties().setCalls().empty());
    });
}

TEST_F(SuiteHolder, AnOutOfMemoryAcquisitionIsRaisedToo) {
    Document doc = PatternDocument(8, 8, ColorModel::RGB, 8);
    InDialog(doc, 10, 10, [&] {
        // Arms the next acquisition to fail. If two acquisitions have already happened in this
        // host, failNth gets 3.
        host->faults().failNth(FaultKind::SuiteAcquisition, host->faults().count(FaultKind::SuiteAcquisition) + 1);
        EXPECT_EQ(AcquisitionFailure(), uint32_t(kSPOutOfMemoryError));
        EXPECT_EQ(sPSProperty.get(), nullptr);
        // A failed acquisition leaves nothing outstanding to release.
        EXPECT_EQ(Outstanding(), 0);
        // The next use tries again and succeeds.
        EXPECT_EQ(PISetWatchSuspension(999), noErr);
        EXPECT_EQ(Outstanding(), 1);
    });
}

TEST_F(SuiteHolder, WithoutABasicSuiteTheCodeIsParm) {
    host->settings().basicSuite = false;
    Document doc = PatternDocument(8, 8, ColorModel::RGB, 8);
    InDialog(doc, 10, 10, [&] {
        ASSERT_EQ(sSPBasic, nullptr);
        const int32_t before = sPSProperty.lastError();
        // With no basic suite there is no host call that could fail, so the holder raises 'Parm'
        // itself.
        EXPECT_EQ(AcquisitionFailure(), FourCC("Parm"));
        EXPECT_EQ(sPSProperty.lastError(), before);  // nothing to record
        EXPECT_EQ(sPSProperty.get(), nullptr);
    });
}

}  // namespace

// Start's dialog decision and its OK and Cancel paths; how the handlers
// fail when the host cannot make or lock the records; the entry point's
// catch-all.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "fake_dialog.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

using qhost::ColorModel;
using qhost::FaultKind;

// Reads the parameters the host holds in the record's handle, not through gParams, so the saved
// values can still be checked after a call returns and the plug-in has let go of its pointer.
parameterRecord& Params(qhost::FilterHost& host) {
    return *reinterpret_cast<parameterRecord*>(
        const_cast<uint8_t*>(host.handles().Contents(host.record().parameters)->data()));
}

// Each test starts with a fresh 20 by 10 RGB 8-bit document attached to the host, and detaches it
// before the base fixture tears down.
class StartAndFailures : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        doc = PatternDocument(20, 10, ColorModel::RGB, 8);
        host->Attach(doc);
    }
    void TearDown() override {
        host->Detach();
        PluginHostTest::TearDown();
    }
    qhost::Document doc;
};

// Edits made while the dialog is open must all be undone on Cancel, so the stored record ends as
// it was just before the dialog, not at defaults.
TEST_F(StartAndFailures, CancelRestoresTheValuesFromBeforeTheDialog) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    // Writing 3.0 into the host's copy before Start stands in for a value from an earlier run;
    // Cancel must bring back this 3.0, not the dialog's 40.0.
    Params(*host).values.at(kContrast) = 3.0;  // as if remembered
    TheFakeDialog().answerOK = false;
    // whileOpen runs while the fake dialog is showing and edits through gParams, the way the
    // dialog's controls would.
    TheFakeDialog().whileOpen = [] {
        gParams->values.at(kContrast) = 40.0;
        gParams->values.at(kBLumaCoef) = 0.5;
        gParams->entireImage = 1;
    };
    EXPECT_EQ(host->Call(filterSelectorStart), userCanceledErr);
    EXPECT_EQ(TheFakeDialog().timesShown, 1);
    EXPECT_EQ(Params(*host).values.at(kContrast), 3.0);
    // 0.0722 is expected because it is the value the record held before the dialog changed it to
    // 0.5.
    EXPECT_EQ(Params(*host).values.at(kBLumaCoef), 0.0722);
    EXPECT_EQ(Params(*host).entireImage, 0);
}

TEST_F(StartAndFailures, OkKeepsTheDialogValuesAndFilters) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    TheFakeDialog().answerOK = true;
    TheFakeDialog().whileOpen = [] { gParams->values.at(kSaturation) = 1.3; };
    EXPECT_EQ(host->Call(filterSelectorStart), noErr);
    EXPECT_EQ(TheFakeDialog().timesShown, 1);
    EXPECT_EQ(Params(*host).values.at(kSaturation), 1.3);
}

// After one Start has shown the dialog, a Prepare and Start with no new Parameters call must
// filter straight away and keep the brightness chosen the first time.
TEST_F(StartAndFailures, SecondStartWithoutParametersFiltersWithoutDialog) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    TheFakeDialog().answerOK = true;
    TheFakeDialog().whileOpen = [] { gParams->values.at(kBrightness) = 1.25; };
    ASSERT_EQ(host->Call(filterSelectorStart), noErr);
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    EXPECT_EQ(host->Call(filterSelectorStart), noErr);
    EXPECT_EQ(TheFakeDialog().timesShown, 1);
    EXPECT_EQ(Params(*host).values.at(kBrightness), 1.25);
}

TEST_F(StartAndFailures, ContinueAsksForNoMoreData) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    // The rectangles are set to nonzero values first, so a Continue that left them alone would
    // fail the zero checks below.
    host->bigDocument().inRect32 = VRect{1, 2, 3, 4};
    host->bigDocument().outRect32 = VRect{1, 2, 3, 4};
    host->bigDocument().maskRect32 = VRect{1, 2, 3, 4};
    EXPECT_EQ(host->Call(filterSelectorContinue), noErr);
    for (const VRect& r : {host->bigDocument().inRect32, host->bigDocument().outRect32,
                           host->bigDocument().maskRect32}) {
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.bottom, 0);
        EXPECT_EQ(r.right, 0);
    }
}

// Each round builds a new host, so the allocation counter and the handles start clean and exactly
// the nth allocation fails: the first leaves the parameters handle null, the second leaves the
// data slot at zero.
TEST_F(StartAndFailures, HandleCreationFailureIsOutOfMemory) {
    for (int nth : {1, 2}) {
        host->Detach();
        host = std::make_unique<qhost::FilterHost>(&PluginMain);
        host->Attach(doc);
        host->faults().failNth(FaultKind::Allocation, nth);
        EXPECT_EQ(host->Call(filterSelectorParameters), memFullErr) << "allocation " << nth;
        // Whichever handle could not be made stays absent.
        if (nth == 1) {
            EXPECT_EQ(host->record().parameters, nullptr);
        } else {
            EXPECT_EQ(host->dataSlot(), 0);
        }
    }
}

// With no Parameters call first, neither handle exists, so Start and Finish must refuse and must
// not create either one.
TEST_F(StartAndFailures, MissingHandlesAreBadParametersAndTouchNothing) {
    for (int16_t selector : {filterSelectorStart, filterSelectorFinish}) {
        EXPECT_EQ(host->Call(selector), filterBadParameters);
        EXPECT_EQ(host->record().parameters, nullptr);
        EXPECT_EQ(host->dataSlot(), 0);
    }
}

TEST_F(StartAndFailures, LockFailureIsOutOfMemoryAndShowsNoDialog) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    for (int nth : {1, 2}) {
        // Clearing the faults stops the previous round's fault from carrying over, so only the nth
        // lock of this round fails.
        host->faults().clear();
        host->faults().failNth(FaultKind::Lock, nth);
        EXPECT_EQ(host->Call(filterSelectorStart), memFullErr) << "lock " << nth;
        EXPECT_EQ(TheFakeDialog().timesShown, 0);
        // Whichever lock fails, the dialog is never reached and gParams is left null.
        EXPECT_EQ(gParams, nullptr);
    }
}

// A host callback that throws stands in for any exception raised inside
// the module: it must end as a result code, never unwind into the host.
Handle ThrowingNewProc(int32_t) { throw std::bad_alloc(); }
// bad_alloc maps to memFullErr and this out_of_range maps to filterBadParameters, which tells the
// entry point's two catch paths apart.
Handle ThrowingLogicNewProc(int32_t) { throw std::out_of_range("array<>: index out of range"); }

// The host's HandleProcs table is copied so that swapping newProc changes only the copy, and the
// record points back at the host's own table before teardown.
TEST_F(StartAndFailures, NoExceptionLeavesTheEntryPoint) {
    HandleProcs throwing = *host->record().handleProcs;
    host->record().handleProcs = &throwing;
    throwing.newProc = &ThrowingNewProc;
    EXPECT_EQ(host->Call(filterSelectorParameters), memFullErr);
    throwing.newProc = &ThrowingLogicNewProc;
    EXPECT_EQ(host->Call(filterSelectorParameters), filterBadParameters);
    host->record().handleProcs = host->handles().procs();
}

}  // namespace

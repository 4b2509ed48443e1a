// The entry point's selector table, record creation and locking, and the
// catch-all that keeps exceptions inside the module.
#include <gtest/gtest.h>

#include <new>

#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"

namespace {

using qhost::ColorModel;

const parameterRecord& Params(qhost::FilterHost& host) {
    // The bytes are valid only once a Parameters or Prepare call has created the parameters
    // handle.
    return *reinterpret_cast<const parameterRecord*>(
        host.handles().Contents(host.record().parameters)->data());
}

parameterRecord& MutableParams(qhost::FilterHost& host) {
    return *reinterpret_cast<parameterRecord*>(
        const_cast<uint8_t*>(host.handles().Contents(host.record().parameters)->data()));
}

const dataRecord& Data(qhost::FilterHost& host) {
    // dataSlot stores the data handle as an integer, cast back to a Handle here.
    return *reinterpret_cast<const dataRecord*>(
        host.handles().Contents(reinterpret_cast<Handle>(host.dataSlot()))->data());
}

class EntrySelectors : public PluginHostTest {
protected:
    // A 40 x 30 RGB 8-bit document is attached before each test and detached in TearDown.
    void SetUp() override {
        PluginHostTest::SetUp();
        doc = PatternDocument(40, 30, ColorModel::RGB, 8);
        host->Attach(doc);
    }
    void TearDown() override {
        host->Detach();
        PluginHostTest::TearDown();
    }
    qhost::Document doc;
};

TEST_F(EntrySelectors, ParametersCreatesBothRecordsWithDefaults) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    ASSERT_NE(host->record().parameters, nullptr);
    // A zero data slot means no data record exists.
    ASSERT_NE(host->dataSlot(), 0);
    EXPECT_EQ(Params(*host).entireImage, 0);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(Params(*host).values.at(i), DefaultGUI.at(i));
    EXPECT_EQ(Data(*host).promptForParameters, 1);
    EXPECT_EQ(Data(*host).lutBufferID, 0);
    EXPECT_EQ(Data(*host).lutBuffer, nullptr);
}

TEST_F(EntrySelectors, DataHandleHoldsTheWholeRecord) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    size_t size = host->handles().Contents(reinterpret_cast<Handle>(host->dataSlot()))->size();
    // The data handle may be larger than dataRecord but never below 32 bytes; the parameters
    // handle is exactly its record's size.
    EXPECT_GE(size, sizeof(dataRecord));
    EXPECT_GE(size, 32u);
    EXPECT_EQ(host->handles().Contents(host->record().parameters)->size(), sizeof(parameterRecord));
}

// A second Parameters call keeps both handles but resets their contents: contrast 12.0 goes back
// to 0.0, entireImage 1 to 0.
TEST_F(EntrySelectors, ParametersWithExistingHandlesKeepsThemAndResetsValues) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    Handle params = host->record().parameters;
    intptr_t data = host->dataSlot();
    MutableParams(*host).values.at(kContrast) = 12.0;
    MutableParams(*host).entireImage = 1;
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    EXPECT_EQ(host->record().parameters, params);
    EXPECT_EQ(host->dataSlot(), data);
    EXPECT_EQ(Params(*host).values.at(kContrast), 0.0);
    EXPECT_EQ(Params(*host).entireImage, 0);
}

TEST_F(EntrySelectors, EveryCallLeavesTheRecordsUnlocked) {
    // 6 and -1 are not among the named selectors; the records must be unlocked after each call
    // whatever it returns.
    for (int16_t selector : {filterSelectorParameters, filterSelectorPrepare, filterSelectorContinue,
                             filterSelectorFinish, int16_t(6), int16_t(-1)}) {
        host->Call(selector);
        EXPECT_EQ(host->handles().LockCount(host->record().parameters), 0) << selector;
        EXPECT_EQ(host->handles().LockCount(reinterpret_cast<Handle>(host->dataSlot())), 0) << selector;
    }
}

TEST_F(EntrySelectors, UnknownSelectorsDoNothingButStillUnlock) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    MutableParams(*host).values.at(kBrightness) = 1.5;
    for (int16_t selector : {int16_t(6), int16_t(-1), int16_t(1000)}) {
        // The host locked the records itself; the plug-in's unlock must
        // still happen for a selector it does not know.
        HandleProcs* procs = host->record().handleProcs;
        // Activate makes the host's handle suite current so its procs act on these handles, and
        // Restore reinstates the previous one.
        qhost::HandleSuite* previous = host->handles().Activate();
        procs->lockProc(host->record().parameters, true);
        procs->lockProc(reinterpret_cast<Handle>(host->dataSlot()), true);
        qhost::HandleSuite::Restore(previous);
        // An unknown selector returns noErr, unlocks both records and leaves brightness at 1.5.
        EXPECT_EQ(host->Call(selector), noErr);
        EXPECT_EQ(host->handles().LockCount(host->record().parameters), 0);
        EXPECT_EQ(host->handles().LockCount(reinterpret_cast<Handle>(host->dataSlot())), 0);
        EXPECT_EQ(Params(*host).values.at(kBrightness), 1.5);
    }
}

TEST_F(EntrySelectors, AboutNeverTouchesTheHandles) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    intptr_t data = host->dataSlot();
    // An unchanged call count afterwards shows About made no handle proc calls.
    int calls = host->handles().ProcCalls();
    EXPECT_EQ(host->About(), noErr);
    EXPECT_EQ(host->handles().ProcCalls(), calls);
    EXPECT_EQ(host->dataSlot(), data);
}

TEST_F(EntrySelectors, PrepareWithBothHandlesLeavesTheRecordUntouched) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    // With both handles present, Prepare keeps the changed values and sets bufferSpace to 0.
    MutableParams(*host).values.at(kSaturation) = 1.7;
    MutableParams(*host).entireImage = 1;
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    EXPECT_EQ(Params(*host).values.at(kSaturation), 1.7);
    EXPECT_EQ(Params(*host).entireImage, 1);
    EXPECT_EQ(host->record().bufferSpace, 0);
}

TEST_F(EntrySelectors, PrepareWithEmptyDataSlotResetsTheParameters) {
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    MutableParams(*host).values.at(kSaturation) = 1.7;
    // Disposing of the data handle and zeroing the slot makes Prepare build a new data record and
    // reset saturation from 1.7 to its default 1.0.
    host->handles().Dispose(reinterpret_cast<Handle>(host->dataSlot()));
    host->dataSlot() = 0;
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    EXPECT_NE(host->dataSlot(), 0);
    EXPECT_EQ(Params(*host).values.at(kSaturation), 1.0);
    EXPECT_EQ(Data(*host).promptForParameters, 1);
}

TEST_F(EntrySelectors, PrepareWithoutAnyHandleCreatesAndInitialisesThem) {
    // With neither handle, Prepare creates both; bright-adjust then holds its default 0.75.
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    ASSERT_NE(host->record().parameters, nullptr);
    EXPECT_EQ(Params(*host).values.at(kBrightAdjust), 0.75);
}

}  // namespace

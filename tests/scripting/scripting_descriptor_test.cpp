// The scripting descriptor: what Start reads from it and how it decides
// the dialog, and what Finish records.
#include <gtest/gtest.h>

#include "fake_dialog.h"
#include "host_fixture.h"
#include "persist/script_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"
#include "scripting_fixture.h"

namespace {

using qhost::Descriptor;
using qhost::DescriptorItem;
using namespace scripting;

// Values placed in the registry entry, which Start loads before any descriptor is read.
const ParameterValues kRemembered = {{1.2, 9.0, 0.6, 1.4, 0.5, 0.3, 0.6, 0.1}};
// Values written into the descriptor, to be distinguished from kRemembered.
const ParameterValues kScripted = {{0.8, 20.0, 0.4, 0.7, 0.25, 0.25, 0.5, 0.25}};
// Preview state set in SetUp. Fields 0 to 6 are expected in the recorded descriptor unless a read
// changes them.
const PreviewState kPreviewBefore = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// Views the contents of the host's parameters handle as the plug-in's parameterRecord, for reading
// and writing. It is valid only after a selector has created that handle.
parameterRecord& Params(qhost::FilterHost& host) {
    return *reinterpret_cast<parameterRecord*>(
        const_cast<uint8_t*>(host.handles().Contents(host.record().parameters)->data()));
}

class ScriptingDescriptor : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        doc = PatternDocument(24, 16, qhost::ColorModel::RGB, 8);
        // Set before every test, so a read that leaves the preview alone shows up as
        // kPreviewBefore.
        SetPreview(kPreviewBefore);
        TheFakeDialog().answerOK = true;
        // Captures what the dialog starts with at the moment it opens.
        TheFakeDialog().whileOpen = [this] {
            seen.values = gParams->values;
            seen.entireImage = gParams->entireImage != 0;
            seen.preview = PreviewNow();
        };
    }
    // Writes a persistent registry entry with the current preview state, so the next Start loads
    // these values and this flag.
    void Remember(const ParameterValues& values, bool entireImage) {
        host->registry().entries()[kRegistryKey] =
            qhost::RegistryEntry{RegistryEntryOf(values, PreviewNow(), entireImage), true};
    }
    // Installs the descriptor and play setting, then runs the whole plug-in on doc.
    qhost::RunOutcome RunWith(std::optional<Descriptor> script, int16_t playInfo) {
        host->SetScript(std::move(script), playInfo);
        return host->Run(doc);
    }

    qhost::Document doc;
    DialogState seen;
};

class OnlyBrightness : public ScriptingDescriptor, public ::testing::WithParamInterface<int16_t> {};

TEST_P(OnlyBrightness, OverridesTheRememberedValueAndPlayInfoDecidesTheDialog) {
    const int16_t playInfo = GetParam();
    Remember(kRemembered, false);
    Descriptor script;
    script.items.push_back(DescriptorItem::Float(FourCC("brgH"), 2.0));
    // The descriptor holds only brgH, so the other seven values come from the registry.
    ASSERT_EQ(RunWith(script, playInfo).result, noErr);

    ParameterValues expected = kRemembered;
    expected[kBrightness] = 2.0;
    // The dialog opens only when the play setting asks for it, even though the descriptor is
    // incomplete.
    EXPECT_EQ(TheFakeDialog().timesShown, playInfo == plugInDialogDisplay ? 1 : 0);
    if (playInfo == plugInDialogDisplay) {
        EXPECT_EQ(seen.values, expected);
    }
    // Finish records what the run used: the scripted brightness and the
    // remembered rest.
    std::optional<Descriptor> recorded = host->RecordedScript();
    ASSERT_TRUE(recorded.has_value());
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(recorded->items.at(size_t(i)).floatValue, expected[size_t(i)]) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(PlayInfo, OnlyBrightness,
                         ::testing::Values(plugInDialogDontDisplay, plugInDialogDisplay));

// ReadScriptParameters called directly, with the host's reading procedures:
// its result is the host's verdict on closing, values are stored as they
// are read, and the first failed read or unknown key ends the reading.
struct ReadCase {
    const char* name;
    std::vector<DescriptorItem> items;
    ParameterValues values;
    PreviewState preview;
    bool entireImage;
    OSErr result;
};

// Starts with the eight parameter keys from ScriptOf, then adds five preview integers valued 11 to
// 15, which land in preview fields 0 to 4. The cast lets FourCC take each name as it takes a
// four-letter literal.
std::vector<DescriptorItem> AllExpectedKeys(bool withIgnoreSelection) {
    std::vector<DescriptorItem> items = ScriptOf(kScripted).items;
    const char* preview[5] = {"Zoom", "Zmoh", "Zmov", "Zmfh", "Zmfv"};
    for (int i = 0; i < 5; ++i)
        items.push_back(DescriptorItem::Integer(FourCC(*reinterpret_cast<const char(*)[5]>(preview[i])), 11 + i));
    if (withIgnoreSelection) items.push_back(DescriptorItem::Boolean(FourCC("ignS"), true));
    return items;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Returns a copy of v with one value replaced.
ParameterValues With(ParameterValues v, int index, double value) {
    v[size_t(index)] = value;
    return v;
}

// Returns a copy with the listed fields replaced, e.g. {{0, 4}, {5, 640}} sets field 0 to 4 and
// field 5 to 640.
PreviewState WithPreview(PreviewState p, std::initializer_list<std::pair<int, int32_t>> changes) {
    for (const auto& [i, v] : changes) p[size_t(i)] = v;
    return p;
}

// Reading stops at the first wrong type or unknown key; the keys read before it are stored.
// Examples: in WrongTypeEndsTheRead, conT becomes 5.0, the integer bAdj stops the read, and satU
// and lumC are ignored. In FrameSizeKeysAreNotScriptingKeys, Zmww sets field 5, Zmpw stops the
// read, and Zmwh is never reached.
const ReadCase kReadCases[] = {
    {"OnlyBrightness", {DescriptorItem::Float(FourCC("brgH"), 2.0)}, With(kRemembered, kBrightness, 2.0),
     kPreviewBefore, false, errMissingParameter},
    {"AllExpectedKeys", AllExpectedKeys(false), kScripted,
     WithPreview(kPreviewBefore, {{0, 11}, {1, 12}, {2, 13}, {3, 14}, {4, 15}}), false, noErr},
    {"AllExpectedKeysAndIgnS", AllExpectedKeys(true), kScripted,
     WithPreview(kPreviewBefore, {{0, 11}, {1, 12}, {2, 13}, {3, 14}, {4, 15}}), true, noErr},
    {"WrongTypeEndsTheRead",
     {DescriptorItem::Float(FourCC("conT"), 5.0), DescriptorItem::Integer(FourCC("bAdj"), 3),
      DescriptorItem::Float(FourCC("satU"), 2.0), DescriptorItem::Float(FourCC("lumC"), 0.5)},
     With(kRemembered, kContrast, 5.0), kPreviewBefore, false, errMissingParameter},
    {"WrongTypeOfIgnS",
     {DescriptorItem::Integer(FourCC("ignS"), 1), DescriptorItem::Float(FourCC("brgH"), 2.0)}, kRemembered,
     kPreviewBefore, false, errMissingParameter},
    {"UnknownKeyEndsTheRead",
     {DescriptorItem::Float(FourCC("brgH"), 1.5), DescriptorItem::Float(FourCC("Xtra"), 1.0),
      DescriptorItem::Float(FourCC("conT"), 5.0), DescriptorItem::Integer(FourCC("Zoom"), 3)},
     With(kRemembered, kBrightness, 1.5), kPreviewBefore, false, errMissingParameter},
    {"WindowSizeKeysAreRead",
     {DescriptorItem::Integer(FourCC("Zoom"), 4), DescriptorItem::Integer(FourCC("Zmww"), 640),
      DescriptorItem::Integer(FourCC("Zmwh"), 480)},
     kRemembered, WithPreview(kPreviewBefore, {{0, 4}, {5, 640}, {6, 480}}), false, errMissingParameter},
    {"FrameSizeKeysAreNotScriptingKeys",
     {DescriptorItem::Integer(FourCC("Zmww"), 640), DescriptorItem::Integer(FourCC("Zmpw"), 100),
      DescriptorItem::Integer(FourCC("Zmwh"), 480)},
     kRemembered, WithPreview(kPreviewBefore, {{5, 640}}), false, errMissingParameter},
};

class ReadingADescriptor : public ScriptingDescriptor, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingADescriptor, StoresWhatItReadsAndAnswersTheHostsVerdict) {
    const ReadCase& c = GetParam();
    // Attaches without running any selector, so ReadScriptParameters can be called on its own.
    host->Attach(doc);
    PIDescriptorParameters& block = host->descriptorBlock();
    block.descriptor = host->scripting().MakeHandle(Descriptor{c.items});
    block.playInfo = plugInDialogDontDisplay;
    // Starts from kRemembered, so every value the read skips is expected to stay remembered.
    parameterRecord params{};
    params.values = kRemembered;
    dataRecord data{};
    // The host asks for a prompt here, yet show is still expected to end at 0.
    data.promptForParameters = 1;
    // Starts at 1 so the check below shows that the call clears it.
    Boolean show = 1;
    OSErr result = 0;
    {
        // The braces end DirectCall before the host detaches from the document.
        DirectCall call(*host, params, data);
        result = ReadScriptParameters(&show);
    }
    host->Detach();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(params.values, c.values);
    // The preview keys are read into the global preview state, not into params.
    EXPECT_EQ(PreviewNow(), c.preview);
    EXPECT_EQ(params.entireImage != 0, c.entireImage);
    // With a descriptor only the play setting decides; the descriptor was
    // consumed.
    EXPECT_EQ(show, 0);
    EXPECT_EQ(block.descriptor, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingADescriptor, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The flag comes from ignS when the descriptor has it and otherwise stays
// as the registry left it.
struct FlagCase {
    bool remembered;
    int scripted;  // -1: no ignS in the descriptor
};

class IgnoreSelectionKey : public ScriptingDescriptor, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(IgnoreSelectionKey, SetsTheFlagOnlyWhenPresent) {
    const FlagCase c = GetParam();
    // The registry entry supplies the flag used when the descriptor has no ignS.
    Remember(kRemembered, c.remembered);
    Descriptor script = ScriptOf(kScripted);
    if (c.scripted >= 0) script.items.push_back(DescriptorItem::Boolean(FourCC("ignS"), c.scripted != 0));
    ASSERT_EQ(RunWith(script, plugInDialogDontDisplay).result, noErr);
    // Examples: {true, -1} keeps true from the registry, and {true, 0} gives false from ignS.
    const bool expected = c.scripted >= 0 ? c.scripted != 0 : c.remembered;
    EXPECT_EQ(Params(*host).entireImage != 0, expected);
    // The registry entry written at the end of the run holds ignS with the same value the run
    // used.
    const qhost::DescriptorItem* ignS = host->registry().entries()[kRegistryKey].descriptor.find(FourCC("ignS"));
    ASSERT_NE(ignS, nullptr);
    EXPECT_EQ(ignS->booleanValue, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoreSelectionKey,
                         ::testing::Values(FlagCase{false, -1}, FlagCase{true, -1}, FlagCase{false, 1},
                                           FlagCase{true, 0}, FlagCase{true, 1}));

// Finish replaces the host's descriptor with one holding the parameters,
// the preview's seven keys and, only with the option on, ignS last.
class RecordedDescriptor : public ScriptingDescriptor, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordedDescriptor, HoldsTheKeysInOrderAndIgnSOnlyWhenOn) {
    const bool entireImage = GetParam();
    host->Attach(doc);
    // The Parameters selector runs first so the parameters handle exists for Params to write into.
    ASSERT_EQ(host->Call(filterSelectorParameters), noErr);
    // Values and flag are set straight into the record, with no dialog involved.
    Params(*host).values = kScripted;
    Params(*host).entireImage = entireImage ? 1 : 0;
    PIDescriptorParameters& block = host->descriptorBlock();
    // The previous descriptor is the plug-in's to dispose of.
    block.descriptor = host->scripting().MakeHandle(ScriptOf(kRemembered));
    // recordInfo starts at 1. After Finish it must read 0, as checked below.
    block.recordInfo = 1;
    ASSERT_EQ(host->Call(filterSelectorFinish), noErr);
    host->Detach();

    EXPECT_EQ(block.recordInfo, 0);
    std::optional<Descriptor> recorded = host->RecordedScript();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(KeysOf(*recorded), ScriptKeyOrder(entireImage));
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(recorded->items[size_t(i)].type, DescriptorItem::Type::Float);
        EXPECT_EQ(recorded->items[size_t(i)].floatValue, kScripted[size_t(i)]);
    }
    // Items 8 to 14 are the seven preview integers. They match kPreviewBefore's first seven fields
    // because nothing changed the preview since SetUp.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(recorded->items[size_t(8 + i)].type, DescriptorItem::Type::Integer);
        EXPECT_EQ(recorded->items[size_t(8 + i)].integerValue, kPreviewBefore[size_t(i)]);
    }
    // ignS comes last, with the value true, and only when the flag is on.
    if (entireImage) {
        EXPECT_EQ(recorded->items.back().type, DescriptorItem::Type::Boolean);
        EXPECT_TRUE(recorded->items.back().booleanValue);
    }
}

INSTANTIATE_TEST_SUITE_P(EntireImage, RecordedDescriptor, ::testing::Bool());

}  // namespace

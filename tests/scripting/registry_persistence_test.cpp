// The registry entry: what Start loads from it, what Finish and a
// cancelled dialog leave in it, and a host that has no registry.
#include <gtest/gtest.h>

#include "engine_reference.h"
#include "fake_dialog.h"
#include "codes/four_cc_text.h"
#include "host_fixture.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"
#include "scripting_fixture.h"

namespace {

using qhost::Descriptor;
using qhost::DescriptorItem;
using namespace scripting;

const ParameterValues kRemembered = {{1.2, 9.0, 0.6, 1.4, 0.5, 0.3, 0.6, 0.1}};
const ParameterValues kChosen = {{0.9, 15.0, 0.5, 1.2, 0.75, 0.25, 0.5, 0.25}};
const PreviewState kPreviewBefore = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const PreviewState kPreviewRemembered = {2, -40, 60, 310, 220, 900, 640, 1000, 700};

class RegistryPersistence : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        doc = PatternDocument(24, 16, qhost::ColorModel::RGB, 8);
        SetPreview(kPreviewBefore);
        TheFakeDialog().whileOpen = [this] { Capture(); };
    }
    void Capture() {
        seen.values = gParams->values;
        seen.entireImage = gParams->entireImage != 0;
        seen.preview = PreviewNow();
    }
    // A run without a descriptor: the dialog opens on the first run of a
    // host.
    qhost::RunOutcome RunWithDialog(bool ok) {
        TheFakeDialog().answerOK = ok;
        host->SetScript(std::nullopt, plugInDialogDisplay);
        return host->Run(doc);
    }
    // The plug-in's life in this host ends; a new host starts with the
    // registry the old one kept, as an image editor after a restart.
    void RestartHostKeepingTheRegistry() {
        std::map<std::string, qhost::RegistryEntry> kept = host->registry().entries();
        ExpectCleanUnload();
        host = std::make_unique<qhost::FilterHost>(&PluginMain);
        unloadChecked = false;
        host->registry().entries() = kept;
    }
    const qhost::RegistryEntry* Entry() {
        auto it = host->registry().entries().find(kRegistryKey);
        return it == host->registry().entries().end() ? nullptr : &it->second;
    }

    qhost::Document doc;
    DialogState seen;
};

TEST_F(RegistryPersistence, FirstRunKeepsTheDefaultsAndFinishCreatesThePersistentEntry) {
    ASSERT_EQ(RunWithDialog(true).result, noErr);
    ASSERT_EQ(TheFakeDialog().timesShown, 1);
    EXPECT_EQ(seen.values, DefaultGUI);
    EXPECT_FALSE(seen.entireImage);
    EXPECT_EQ(seen.preview, kPreviewBefore);
    const qhost::RegistryEntry* entry = Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->persistent);
    // ignS is written even when off.
    EXPECT_EQ(entry->descriptor, RegistryEntryOf(DefaultGUI, kPreviewBefore, false));
}

TEST_F(RegistryPersistence, TheNextRunStartsFromTheLastRunsValuesAfterARestart) {
    TheFakeDialog().whileOpen = [] {
        gParams->values = kChosen;
        gParams->entireImage = 1;
        SetPreview(kPreviewRemembered);
    };
    ASSERT_EQ(RunWithDialog(true).result, noErr);
    RestartHostKeepingTheRegistry();
    SetPreview({});
    TheFakeDialog().whileOpen = [this] { Capture(); };
    ASSERT_EQ(RunWithDialog(true).result, noErr);
    EXPECT_EQ(TheFakeDialog().timesShown, 2);
    EXPECT_EQ(seen.values, kChosen);
    EXPECT_TRUE(seen.entireImage);
    EXPECT_EQ(seen.preview, kPreviewRemembered);
}

// An entry that lacks a key, or holds it with another type, loads the keys
// written before it and nothing from it on: the remaining values, the
// preview state and the flag keep what they held.
struct DamagedEntry {
    int index;  // of the damaged key in the entry; 18: an intact entry
    bool wrongType;
};

void PrintTo(const DamagedEntry& c, std::ostream* os) {
    *os << (c.wrongType ? "wrong type at " : "missing at ") << c.index;
}

class DamagedRegistryEntry : public RegistryPersistence, public ::testing::WithParamInterface<DamagedEntry> {};

TEST_P(DamagedRegistryEntry, LoadsOnlyTheKeysBeforeTheDamage) {
    const DamagedEntry c = GetParam();
    Descriptor entry = RegistryEntryOf(kRemembered, kPreviewRemembered, true);
    if (c.index < 18) {
        DescriptorItem& item = entry.items[size_t(c.index)];
        if (!c.wrongType)
            entry.items.erase(entry.items.begin() + c.index);
        else if (item.type == DescriptorItem::Type::Float)
            item = DescriptorItem::Integer(item.key, 1);
        else
            item = DescriptorItem::Float(item.key, 1.0);
    }
    host->registry().entries()[kRegistryKey] = qhost::RegistryEntry{entry, true};
    ASSERT_EQ(RunWithDialog(false).result, userCanceledErr);
    ASSERT_EQ(TheFakeDialog().timesShown, 1);
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(seen.values[size_t(i)], i < c.index ? kRemembered[size_t(i)] : DefaultGUI[size_t(i)])
            << "value " << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(seen.preview[size_t(i)], 8 + i < c.index ? kPreviewRemembered[size_t(i)] : kPreviewBefore[size_t(i)])
            << "preview field " << i;
    EXPECT_EQ(seen.entireImage, c.index == 18);
}

std::vector<DamagedEntry> AllDamages() {
    std::vector<DamagedEntry> cases;
    for (int i = 0; i < 18; ++i) {
        cases.push_back({i, false});
        cases.push_back({i, true});
    }
    cases.push_back({18, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachKey, DamagedRegistryEntry, ::testing::ValuesIn(AllDamages()),
                         [](const ::testing::TestParamInfo<DamagedEntry>& info) {
                             if (info.param.index == 18) return std::string("Intact");
                             std::string key = qhost::FourCCText(RegistryKeyOrder()[size_t(info.param.index)]);
                             return std::string(info.param.wrongType ? "WrongType_" : "Missing_") +
                                    key.substr(1, 4);
                         });

// Cancel puts the values and the flag from before the dialog back before
// the entry is written; only the preview state travels with what the user
// did.
class CancelledDialog : public RegistryPersistence, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledDialog, LeavesTheEntryAsItWasApartFromThePreview) {
    const bool entireImage = GetParam();
    host->registry().entries()[kRegistryKey] =
        qhost::RegistryEntry{RegistryEntryOf(kRemembered, kPreviewRemembered, entireImage), true};
    TheFakeDialog().whileOpen = [entireImage] {
        gParams->values = kChosen;
        gParams->entireImage = entireImage ? 0 : 1;
        pData.zoomLevel = 5;
    };
    EXPECT_EQ(RunWithDialog(false).result, userCanceledErr);
    PreviewState previewAfter = kPreviewRemembered;
    previewAfter[0] = 5;
    const qhost::RegistryEntry* entry = Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->descriptor, RegistryEntryOf(kRemembered, previewAfter, entireImage));
}

INSTANTIATE_TEST_SUITE_P(EntireImage, CancelledDialog, ::testing::Bool());

// Without the registry (or without the suites it needs) the filter runs
// normally and remembers nothing.
enum class MissingSuite { Registry, ActionDescriptors, BasicSuite };

class HostWithoutRegistry : public RegistryPersistence, public ::testing::WithParamInterface<MissingSuite> {};

TEST_P(HostWithoutRegistry, FiltersNormallyAndRemembersNothing) {
    if (GetParam() == MissingSuite::BasicSuite) {
        host->Unload();
        qhost::HostSettings settings;
        settings.basicSuite = false;
        host = std::make_unique<qhost::FilterHost>(&PluginMain, settings);
    } else if (GetParam() == MissingSuite::Registry) {
        host->basic().Provide(kPSDescriptorRegistrySuite, kPSDescriptorRegistrySuiteVersion, nullptr);
    } else {
        host->basic().Provide(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion, nullptr);
    }
    qhost::Document expected = doc;
    ApplyEngineDirectly(expected, kChosen, host->buffers());
    TheFakeDialog().whileOpen = [] { gParams->values = kChosen; };
    ASSERT_EQ(RunWithDialog(true).result, noErr);
    EXPECT_TRUE(doc.image.pixels == expected.image.pixels);
    EXPECT_TRUE(host->registry().entries().empty());
    EXPECT_EQ(host->basic().TotalOutstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Suites, HostWithoutRegistry,
                         ::testing::Values(MissingSuite::Registry, MissingSuite::ActionDescriptors,
                                           MissingSuite::BasicSuite));

}  // namespace

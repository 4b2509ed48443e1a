// Save Settings and Load Settings through the system's file choosers, the
// "Error" boxes of files that are not settings files, and Cancel after it
// all restoring the values and the remembered entry.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog_session.h"
#include "plugin/descriptor_procs.h"
#include "plugin/host_types.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::WaitUntil;

// The file name box of the explorer-style choosers (an extended combo box;
// a plain edit field in older ones).
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FullPath(const std::string& name) {
    char full[MAX_PATH] = {};
    ::GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    return full;
}

class SettingsDialog {
public:
    explicit SettingsDialog(DialogSession& session) : session_(session), dialog_(session.dialog()) {}

    // A top-level window of the dialog's thread other than the dialog.
    HWND WaitForWindowTitled(const std::wstring& title) {
        winsupport::WindowQuery query;
        query.title = title;
        query.threadId = ::GetWindowThreadProcessId(dialog_, nullptr);
        return winsupport::WaitForTopLevelWindow(query, kStepTimeout);
    }

    // Presses Save or Load Settings and answers the chooser with `path`
    // (empty: Cancel).
    ::testing::AssertionResult Choose(int button, const std::wstring& title, const std::string& path) {
        if (!winsupport::ClickButtonById(dialog_, button)) return ::testing::AssertionFailure() << "no button";
        HWND chooser = WaitForWindowTitled(title);
        if (chooser == nullptr) return ::testing::AssertionFailure() << "no chooser titled " << Narrow(title);
        if (path.empty()) {
            winsupport::ClickButtonById(chooser, IDCANCEL);
        } else {
            if (!TypeFileName(chooser, path)) return ::testing::AssertionFailure() << "no file name box";
            winsupport::ClickButtonById(chooser, IDOK);
        }
        if (!winsupport::WaitUntilGone(chooser, kStepTimeout)) return ::testing::AssertionFailure() << "chooser stayed";
        return ::testing::AssertionSuccess();
    }

    // Types the path into the chooser's file name box.
    static bool TypeFileName(HWND chooser, const std::string& path) {
        const std::wstring wide(path.begin(), path.end());
        HWND name = winsupport::ControlById(chooser, kFileNameEdit);
        if (HWND combo = winsupport::ControlById(chooser, kFileNameCombo))
            name = reinterpret_cast<HWND>(::SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0));
        if (name == nullptr) return false;
        return ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str())) != 0;
    }

    // The text of the "Error" box now open; dismisses it with OK.
    std::wstring DismissError() {
        HWND box = WaitForWindowTitled(L"Error");
        if (box == nullptr) return L"(no Error box)";
        std::wstring text;
        for (const winsupport::ControlInfo& c : winsupport::ChildControls(box))
            if (::_wcsicmp(c.className.c_str(), L"Static") == 0 && c.text.size() > text.size()) text = c.text;
        winsupport::ClickButton(box, L"OK");
        winsupport::WaitUntilGone(box, kStepTimeout);
        return text;
    }

private:
    static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
    DialogSession& session_;
    HWND dialog_;
};

TEST(Dialog, SavesAndLoadsSettingsReportsBadFilesAndCancelRestoresEverything) {
    const std::string saved = FullPath(::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                       std::string("_saved.qvz"));
    const std::string notSettings = FullPath("dialog_not_settings.qvz");
    const std::string truncated = FullPath("dialog_truncated.qvz");
    std::remove(saved.c_str());
    {
        std::ofstream(notSettings, std::ios::binary) << "Quillantrix ver2 and then some more bytes";
        // The header, then brightness 0.9 (3FECCCCCCCCCCCCD) and nothing more.
        std::ofstream out(truncated, std::ios::binary);
        out.write("Quillantrix ver1\0", 17);
        out.write("\x3F\xEC\xCC\xCC\xCC\xCC\xCC\xCD", 8);
    }

    std::map<std::string, qhost::RegistryEntry> before;
    DialogSession session(GradientImage(200, 150), [&before](qhost::FilterHost& host) {
        // A run without the dialog leaves values remembered.
        qhost::Document earlier = qhost::MakeDocument(GradientImage(16, 16));
        qhost::Descriptor values;
        values.put(qhost::DescriptorItem::Float(FourCC("brgH"), 0.8));
        host.SetScript(values, plugInDialogDontDisplay);
        host.Run(earlier);
        before = host.registry().entries();
        host.SetScript(qhost::Descriptor{}, plugInDialogDisplay);
    });
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(WaitUntil([&] { return winsupport::ControlText(dialog, 22) == L"0.8"; }, kStepTimeout))
        << "the dialog opens on the remembered values";
    SettingsDialog settings(session);

    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 22, L"1.25"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21) == 125; }, kStepTimeout));
    ASSERT_TRUE(settings.Choose(121, L"Save As", saved));
    ASSERT_TRUE(WaitUntil([&] { return Bytes(saved).size() == 84; }, kStepTimeout));
    const std::string file = Bytes(saved);
    EXPECT_EQ(file.substr(0, 17), std::string("Quillantrix ver1\0", 17));
    EXPECT_EQ(file.substr(17, 8), std::string("\x3F\xF4\x00\x00\x00\x00\x00\x00", 8)) << "1.25, big-endian";

    // Load it back over other values.
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 22, L"0.5"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 21) == 50; }, kStepTimeout));
    ASSERT_TRUE(settings.Choose(122, L"Open", saved));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::ControlText(dialog, 22) == L"1.25"; }, kStepTimeout));
    EXPECT_EQ(winsupport::TrackbarPosition(dialog, 21), 125);

    // A file that is not a settings file: two messages, nothing changes.
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 122));
    {
        HWND chooser = settings.WaitForWindowTitled(L"Open");
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(SettingsDialog::TypeFileName(chooser, notSettings));
        winsupport::ClickButtonById(chooser, IDOK);
    }
    EXPECT_EQ(settings.DismissError(),
              L"Not a valid Quillantrix settings file.  No settings/parameters will be loaded.");
    EXPECT_EQ(settings.DismissError(),
              L"Error encountered while reading settings.  Any settings/parameters loaded (if any) may be invalid.");
    ASSERT_TRUE(WaitUntil([&] { return winsupport::ControlText(dialog, 22) == L"1.25"; }, kStepTimeout));

    // A truncated file loads what it has and says the load failed.
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 122));
    {
        HWND chooser = settings.WaitForWindowTitled(L"Open");
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(SettingsDialog::TypeFileName(chooser, truncated));
        winsupport::ClickButtonById(chooser, IDOK);
    }
    EXPECT_EQ(settings.DismissError(),
              L"Error encountered while reading settings.  Any settings/parameters loaded (if any) may be invalid.");
    ASSERT_TRUE(WaitUntil([&] { return winsupport::ControlText(dialog, 22) == L"0.9"; }, kStepTimeout));
    EXPECT_EQ(winsupport::TrackbarPosition(dialog, 21), 90);

    // A cancelled chooser changes nothing; the dialog is still usable.
    ASSERT_TRUE(settings.Choose(122, L"Open", ""));
    ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 32, L"3"));
    ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 31) == 30; }, kStepTimeout));
    EXPECT_EQ(winsupport::ControlText(dialog, 22), L"0.9");
    session.Screenshot("dialog_settings");

    // Cancel: nothing filtered, the remembered entry as before the dialog.
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, IDCANCEL));
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.outcome().result, -128);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
    const auto after = session.host().registry().entries();
    ASSERT_EQ(after.size(), before.size());
    // The eight values and the flag are as before; the preview's window
    // size and view are remembered from the dialog, as they should be.
    const uint32_t parameterKeys[] = {FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"), FourCC("lumC"),
                                      FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"), FourCC("ignS")};
    for (const auto& [key, entry] : before) {
        ASSERT_EQ(after.count(key), 1u);
        EXPECT_EQ(after.at(key).descriptor.find(FourCC("brgH"))->floatValue, 0.8);
        for (uint32_t item : parameterKeys) {
            const qhost::DescriptorItem* b = entry.descriptor.find(item);
            const qhost::DescriptorItem* a = after.at(key).descriptor.find(item);
            ASSERT_EQ(a == nullptr, b == nullptr) << item;
            if (a != nullptr) {
                EXPECT_EQ(a->floatValue, b->floatValue) << item;
                EXPECT_EQ(a->booleanValue, b->booleanValue) << item;
            }
        }
    }
}

// The host's window goes while the Open chooser is up: the dialog and the
// chooser go with it, and the handler that opened the chooser carries on
// with a dialog that is no more. The run ends as cancelled.
TEST(Dialog, TheHostWindowClosingUnderAnOpenChooserEndsTheRunAsCancelled) {
    DialogSession session(GradientImage(120, 90));
    HWND dialog = session.Open();
    ASSERT_NE(dialog, nullptr) << session.why();
    SettingsDialog settings(session);
    ASSERT_TRUE(winsupport::ClickButtonById(dialog, 122));
    HWND chooser = settings.WaitForWindowTitled(L"Open");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(winsupport::RequestClose(session.owner()));
    ASSERT_TRUE(winsupport::WaitUntilGone(dialog, kStepTimeout));
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.outcome().result, -128);
    EXPECT_EQ(session.host().buffers().LiveCount(), 0u);
}

}  // namespace
}  // namespace dialogtest

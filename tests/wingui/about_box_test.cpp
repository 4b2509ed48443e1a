// The module's About box on a real window system: PluginMain with the About
// selector opens a message box and returns once the user dismisses it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/filter_record.h"
#include "plugin_module.h"
#include "winsupport/background_call.h"
#include "winsupport/window_driver.h"
#include "winsupport/windowing_check.h"

namespace {

using namespace std::chrono_literals;
using winsupport::ControlInfo;

// A value the About call has no reason to write into the host's data slot.
constexpr intptr_t kUntouchedData = 0x5EEDF00D;
// Generous: the first window of a Wine process can take seconds to appear.
constexpr auto kWindowTimeout = 30s;
constexpr auto kReturnTimeout = 10s;

// A hidden top-level window standing for the host's main window, handed to
// the plug-in as the About record's platform data, as hosts do.
class HostWindow {
public:
    HostWindow()
        : handle_(::CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)) {}
    ~HostWindow() {
        if (handle_ != nullptr) ::DestroyWindow(handle_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND handle() const { return handle_; }

private:
    HWND handle_;
};

// Everything the About call reads or writes; owned jointly by the test and
// the call, so that a call that never returns still has it.
struct AboutCall {
    intptr_t platformData = 0;  // the host's window handle
    AboutRecord record{};
    intptr_t data = kUntouchedData;
    int16_t result = 0;
};

bool IsButton(const ControlInfo& control) {
    return control.visible && ::_wcsicmp(control.className.c_str(), L"Button") == 0;
}

// A static control that shows text, as opposed to the message box's icon.
bool IsTextStatic(const ControlInfo& control) {
    return control.visible && ::_wcsicmp(control.className.c_str(), L"Static") == 0 &&
           (control.style & SS_TYPEMASK) != SS_ICON;
}

std::vector<ControlInfo> ControlsWhere(HWND window, bool (*wanted)(const ControlInfo&)) {
    std::vector<ControlInfo> matching;
    for (const ControlInfo& control : winsupport::ChildControls(window))
        if (wanted(control)) matching.push_back(control);
    return matching;
}

TEST(AboutBox, ShowsNameVersionAndAddressAndReturnsWhenDismissedWithOK) {
    const std::string noWindows = winsupport::WindowingUnavailableReason();
    ASSERT_TRUE(noWindows.empty()) << noWindows;
    const LoadedPlugin& plugin = ThePlugin();
    ASSERT_NE(plugin.entry, nullptr) << plugin.error;

    HostWindow host;
    auto about = std::make_shared<AboutCall>();
    about->platformData = reinterpret_cast<intptr_t>(host.handle());
    about->record.platformData = &about->platformData;
    winsupport::BackgroundCall call([about, entry = plugin.entry] {
        entry(filterSelectorAbout, &about->record, &about->data, &about->result);
    });

    winsupport::WindowQuery dialogOfCall;
    dialogOfCall.className = L"#32770";
    dialogOfCall.threadId = call.threadId();
    HWND box = winsupport::WaitForTopLevelWindow(dialogOfCall, kWindowTimeout,
                                                 [&call] { return call.finished(); });
    ASSERT_NE(box, nullptr) << (call.finished()
                                    ? "PluginMain returned without showing a window"
                                    : "no window appeared within 30 s of calling PluginMain");

    EXPECT_EQ(winsupport::WindowText(box), L"About");
    EXPECT_EQ(::GetWindow(box, GW_OWNER), nullptr) << "the About box must have no owner window";

    const std::vector<ControlInfo> buttons = ControlsWhere(box, IsButton);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(winsupport::WithoutMnemonics(buttons[0].text), L"OK");
    const std::vector<ControlInfo> texts = ControlsWhere(box, IsTextStatic);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"Quillantrix v1.2.0\n\nhttps://quillantrix.example.org");

    EXPECT_FALSE(call.finished()) << "PluginMain returned while its About box was still open";
    winsupport::PauseForObserver();
    ASSERT_TRUE(winsupport::ClickButton(box, L"OK"));
    EXPECT_TRUE(winsupport::WaitUntilGone(box, kReturnTimeout)) << "OK did not close the About box";
    ASSERT_TRUE(call.waitFor(kReturnTimeout)) << "PluginMain did not return after OK";

    EXPECT_EQ(about->result, 0);
    EXPECT_EQ(about->data, kUntouchedData) << "the About call wrote into the host's data slot";
}

}  // namespace

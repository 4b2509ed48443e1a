// quillantrix.exe apply IN OUT --dialog: the tool opens the filter's dialog
// on a window of its own; OK writes the chosen grade, Cancel writes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog_session.h"
#include "winsupport/process_start.h"
#include "winsupport/window_driver.h"

namespace dialogtest {
namespace {

using winsupport::WaitUntil;

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, length);
    return file.substr(0, file.find_last_of(L"\\/"));
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A run of the tool as a child process.
class ToolProcess {
public:
    // The executable is taken from the test program's folder, and its path is quoted so that a
    // folder with spaces stays one argument.
    explicit ToolProcess(const std::wstring& arguments) {
        const std::wstring command = L"\"" + ProgramFolder() + L"\\quillantrix.exe\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = winsupport::StartProcess(command, false, startup, info_);
    }
    // A tool still running when the test ends, for example after an assertion returned early, is
    // terminated with exit code 99 before its handles are closed.
    ~ToolProcess() {
        if (!started_) return;
        if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return started_; }
    // Looks for a window of the standard dialog class, titled Quillantrix, in the tool's own
    // process. The give-up check ends the wait as soon as the tool has exited, so a tool that
    // fails early does not cost the whole timeout.
    HWND WaitForDialog() const {
        winsupport::WindowQuery query;
        query.title = L"Quillantrix";
        query.className = L"#32770";
        query.processId = info_.dwProcessId;
        return winsupport::WaitForTopLevelWindow(query, kWindowTimeout, [this] { return ended(); });
    }
    bool ended() const { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
    // The exit code, or -1 when the tool did not end in time.
    int WaitForExit() const {
        // The exit code is read only once the process has ended; -1 otherwise, which no expected
        // code in this test equals.
        if (!WaitUntil([this] { return ended(); }, kStepTimeout)) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(info_.hProcess, &code);
        return int(code);
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(ToolDialog, OkWritesTheGradeChosenInTheDialogAndCancelWritesNothing) {
    const std::string photo = std::string(QUILLANTRIX_TEST_PHOTO);
    const std::string chosen = "tool_dialog_chosen.ppm", expected = "tool_dialog_expected.ppm",
                      cancelled = "tool_dialog_cancelled.ppm";
    // Outputs of earlier runs are removed first, so a stale file cannot make the comparison or the
    // Cancel check pass.
    for (const std::string& f : {chosen, expected, cancelled}) std::remove(f.c_str());

    {
        ToolProcess tool(L"apply \"" + Wide(photo) + L"\" " + Wide(chosen) + L" --dialog --fresh --quiet --contrast 2");
        ASSERT_TRUE(tool.started());
        HWND dialog = tool.WaitForDialog();
        ASSERT_NE(dialog, nullptr) << "the tool showed no dialog";
        ASSERT_NE(::GetWindow(dialog, GW_OWNER), nullptr) << "the dialog is owned by the tool's window";
        // The control with id 32 must show the --contrast 2 given on the command line, written as
        // 2.0.
        ASSERT_TRUE(WaitUntil([&] { return winsupport::ControlText(dialog, 32) == L"2.0"; }, kStepTimeout))
            << "the dialog opens on the values given";
        ASSERT_TRUE(winsupport::TypeIntoEdit(dialog, 52, L"1.4"));
        // Typing 1.4 must move the trackbar with id 51 to 140, a hundred times the typed value.
        // The characters are posted, so the test waits for them to arrive.
        ASSERT_TRUE(WaitUntil([&] { return winsupport::TrackbarPosition(dialog, 51) == 140; }, kStepTimeout));
        ASSERT_TRUE(winsupport::ClickButtonById(dialog, IDOK));
        ASSERT_EQ(tool.WaitForExit(), 0);
    }
    {
        // A run without the dialog, given --saturation 1.4 directly, writes the file that the
        // dialog run must match byte for byte.
        ToolProcess tool(L"apply \"" + Wide(photo) + L"\" " + Wide(expected) +
                         L" --fresh --quiet --contrast 2 --saturation 1.4");
        ASSERT_TRUE(tool.started());
        ASSERT_EQ(tool.WaitForExit(), 0);
    }
    // Checked first so that two missing or empty files cannot compare equal.
    EXPECT_FALSE(Bytes(chosen).empty());
    EXPECT_EQ(Bytes(chosen), Bytes(expected));

    {
        ToolProcess tool(L"apply \"" + Wide(photo) + L"\" " + Wide(cancelled) + L" --dialog --fresh --quiet");
        ASSERT_TRUE(tool.started());
        HWND dialog = tool.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(winsupport::ClickButtonById(dialog, IDCANCEL));
        // Cancel makes the tool exit with code 4 and leaves the output path absent.
        EXPECT_EQ(tool.WaitForExit(), 4) << "cancelled";
    }
    EXPECT_FALSE(std::ifstream(cancelled).good()) << "Cancel wrote a file";
}

}  // namespace
}  // namespace dialogtest

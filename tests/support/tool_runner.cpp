/*
 * Starts the tool built beside the tests and sends its standard output and error into files named
 * after the running test, so tests running side by side in one folder keep their results apart.
 * TestName gives that per-test prefix, and RunTool, ToolOutput and ToolMessage all build their
 * file names from it, so the readers return what the last RunTool of the same test wrote. On
 * Windows the tool is started directly with inherited file handles as its standard streams;
 * elsewhere a shell command redirects them. Small file helpers and an environment setter cover the
 * rest of what the tests need.
 */
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "module/plugin_module.h"

#if defined(_WIN32)
#include <windows.h>

#include "winsupport/process_start.h"
#endif

namespace tooltest {

// Built from the source folder the build passes in, so the sample is found whatever folder the
// tests run from.
const std::string kPhoto = std::string(QUILLANTRIX_SOURCE_DIR) + "/resources/samples/chelsea.ppm";

namespace {

std::string Tool() {
#if defined(_WIN32)
    std::string module = qhost::PluginModule::DefaultPath();
    // Keeps the plug-in module's folder up to and including its last slash or backslash and quotes
    // the result so spaces survive the command line; with no separator, npos + 1 wraps to 0 and
    // only the bare quoted exe name is left.
    return "\"" + module.substr(0, module.find_last_of("\\/") + 1) + "quillantrix.exe\"";
#else
    return std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
#endif
}

}  // namespace

std::string TestName() {
    // Only meaningful while a test runs, because gtest returns null here outside one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised names contain slashes, so for example suite "Inst/Load" and test "Reads/0"
    // become "Inst_Load_Reads_0", one usable file-name part.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string FreshTestFolder() {
    const std::string folder = TestName() + "_dir";
    // Removing first drops files from an earlier run; both calls throw if the file system refuses.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

#if defined(_WIN32)
namespace {

// A handle the tool inherits, closed when the run is over.
struct InheritedHandle {
    HANDLE handle;
    explicit InheritedHandle(HANDLE h) : handle(h) {}
    // Not copyable, so each handle is closed exactly once; OpenInherited still returns by value
    // because returning a temporary needs no copy or move in C++17.
    InheritedHandle(const InheritedHandle&) = delete;
    InheritedHandle& operator=(const InheritedHandle&) = delete;
    ~InheritedHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

InheritedHandle OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
    // The TRUE flag makes the handle inheritable, so the started tool can use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return InheritedHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

// The tool is started directly rather than through the command interpreter:
// one process per run instead of two (the interpreter was also where Wine's
// rare failures to start a process showed).
int RunTool(const std::string& args) {
    // Reading from NUL gives the tool an immediate end of input instead of waiting on a console.
    const InheritedHandle input = OpenInherited("NUL", GENERIC_READ, OPEN_EXISTING);
    // CREATE_ALWAYS truncates an earlier run's file, so ToolOutput sees only this run.
    const InheritedHandle output = OpenInherited(TestName() + ".stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
    const InheritedHandle error = OpenInherited(TestName() + ".stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
    // Returning here still closes whichever handles did open, through their destructors.
    if (output.handle == INVALID_HANDLE_VALUE || error.handle == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create the files for the tool's output";
        return -1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.handle;
    startup.hStdOutput = output.handle;
    startup.hStdError = error.handle;
    PROCESS_INFORMATION process{};
    if (!winsupport::StartProcess(Tool() + " " + args, true, startup, process)) {
        // Read straight away, before another call can overwrite the thread's last error.
        const DWORD failure = GetLastError();
        ADD_FAILURE() << "could not start the tool, last with error " << failure;
        return -1;
    }
    // Only the process handle is needed for waiting, so the thread handle is closed at once.
    CloseHandle(process.hThread);
    // No timeout: a tool that never ends holds the test here.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(code) : -1;
}
#else
int RunTool(const std::string& args) {
    const std::string command =
        Tool() + " " + args + " >" + TestName() + ".stdout.txt 2>" + TestName() + ".stderr.txt";
    const int status = std::system(command.c_str());
    // A run ended by a signal, or a shell that could not run, gives -1; otherwise the tool's exit
    // code, e.g. exit(3) gives 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::string ToolOutput() { return ReadFile(TestName() + ".stdout.txt"); }
std::string ToolMessage() { return ReadFile(TestName() + ".stderr.txt"); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps line endings as written; a missing file gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

void SetEnvironment(const std::string& name, const std::string& value) {
#if defined(_WIN32)
    // On Windows an empty value removes the variable, matching the unsetenv branch below.
    _putenv_s(name.c_str(), value.c_str());
#else
    if (value.empty())
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace tooltest

#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "module/plugin_module.h"

namespace tooltest {

const std::string kPhoto = std::string(QUILLANTRIX_SOURCE_DIR) + "/resources/samples/chelsea.ppm";

namespace {

std::string Tool() {
#if defined(_WIN32)
    std::string module = qhost::PluginModule::DefaultPath();
    return "\"" + module.substr(0, module.find_last_of("\\/") + 1) + "quillantrix.exe\"";
#else
    return std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
#endif
}

}  // namespace

std::string TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string FreshTestFolder() {
    const std::string folder = TestName() + "_dir";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

int RunTool(const std::string& args) {
    const std::string command =
        Tool() + " " + args + " >" + TestName() + ".stdout.txt 2>" + TestName() + ".stderr.txt";
    int status = std::system(command.c_str());
#if defined(_WIN32)
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string ToolOutput() { return ReadFile(TestName() + ".stdout.txt"); }
std::string ToolMessage() { return ReadFile(TestName() + ".stderr.txt"); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

void SetEnvironment(const std::string& name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name.c_str(), value.c_str());
#else
    if (value.empty())
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace tooltest

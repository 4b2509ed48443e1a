// Running the quillantrix tool built beside the tests, each test with
// files of its own (CTest runs tests side by side in one folder).
#pragma once

#include <string>

namespace tooltest {

// The sample photograph as PPM, which both builds read.
extern const std::string kPhoto;

// "<suite>_<test>", usable in file names.
std::string TestName();
// "<suite>_<test>_dir", made anew and empty for the test.
std::string FreshTestFolder();
// Runs the tool; its standard output and error go to files of the test's
// own. Returns the exit code.
int RunTool(const std::string& args);
std::string ToolOutput();
std::string ToolMessage();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool Exists(const std::string& path);
// Sets (or, with an empty value, removes) an environment variable that the
// tool inherits.
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace tooltest

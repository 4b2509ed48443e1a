// Starting a child process from a test.
#pragma once

#include <windows.h>

#include <string>

namespace winsupport {

// CreateProcessW with the given command line, handle inheritance and
// start-up information. Now and then Wine fails to start a process at all,
// which says nothing about the program: such a start is tried again, up to
// five times, each failure said on standard error. False when every
// attempt failed.
bool StartProcess(const std::wstring& commandLine, bool inheritHandles, const STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process);
// The same for a command line in the system's code page, read as
// CreateProcessA reads it.
bool StartProcess(const std::string& commandLine, bool inheritHandles, const STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process);

}  // namespace winsupport

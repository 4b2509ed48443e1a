/*
 * Starts a child process with CreateProcessW, trying again after a growing pause when it fails.
 * The narrow overload converts its command line to UTF-16 and takes the same path.
 */
#include "process_start.h"

#include <cstdio>

namespace winsupport {

bool StartProcess(const std::wstring& commandLine, bool inheritHandles, const STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process) {
    const int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        // CreateProcessW may write into the command line it is given.
        std::wstring command = commandLine;
        // Copied on each attempt, so the caller's start-up information is not changed.
        STARTUPINFOW info = startup;
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE, 0, nullptr,
                             nullptr, &info, &process))
            return true;
        const DWORD failure = ::GetLastError();
        std::fprintf(stderr, "could not start a process (attempt %d of %d, error %lu): %ls\n", attempt, attempts,
                     static_cast<unsigned long>(failure), commandLine.c_str());
        // Pauses grow by 100 ms per attempt: 100, 200, 300 and 400 ms, about a second in all
        // before the fifth and last try.
        if (attempt == attempts) {
            ::SetLastError(failure);
            return false;
        }
        ::Sleep(DWORD(100 * attempt));
    }
}

bool StartProcess(const std::string& commandLine, bool inheritHandles, const STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process) {
    std::wstring wide;
    // An empty command line skips conversion, since a zero length would make MultiByteToWideChar
    // fail.
    if (!commandLine.empty()) {
        const int length = ::MultiByteToWideChar(CP_ACP, 0, commandLine.data(), int(commandLine.size()), nullptr, 0);
        wide.resize(size_t(length));
        ::MultiByteToWideChar(CP_ACP, 0, commandLine.data(), int(commandLine.size()), wide.data(), length);
    }
    return StartProcess(wide, inheritHandles, startup, process);
}

}  // namespace winsupport

// Exit codes of the quillantrix tool.
#pragma once

namespace qcli {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 1;      // bad command line
constexpr int kExitFileError = 2;  // a file could not be read or written
constexpr int kExitPluginError = 3;  // the filter (or its module) reported an error
constexpr int kExitAborted = 4;    // the run was aborted or cancelled

}  // namespace qcli

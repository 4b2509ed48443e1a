// codes/: readable text for the host interface's codes (four-character
// codes, fixed-point values, result codes, selectors), shared by the
// module reader, the suites and the trace.
//
// Readable forms of four-character codes and 16.16 fixed-point values, for
// messages and the trace.
#pragma once

#include <string>

#include "plugin/host_types.h"

namespace qhost {

// 'mdc1' style; bytes that are not printable appear as \xNN.
std::string FourCCText(uint32_t code);
// "1.0", "0.5", "-2.25": the value the fixed-point number stands for.
std::string FixedText(Fixed value);

}  // namespace qhost

// Whether this process can open windows at all: under Wine that needs an X
// display, without which every window fails to open and a GUI test could
// only wait for windows that never come.
#pragma once

#include <string>

namespace winsupport {

// Empty when a window can be opened; otherwise a message saying why not
// and what to do about it.
std::string WindowingUnavailableReason();

}  // namespace winsupport

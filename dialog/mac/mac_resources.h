// The bundle's resources: its identifier and the nib with the dialog and
// the About box.
#pragma once

#include "carbon_api.h"

// "CantGetNibRef" as a Pascal string, the debugger message of a dialog
// whose nib or window cannot be made.
extern const unsigned char kCantGetNibRefMessage[];

// A window of the nib ZendleGUI in the bundle "Quillantrix2"; null when
// the bundle, the nib or the window cannot be had.
WindowRef createWindowFromOurNib(CFStringRef windowName);

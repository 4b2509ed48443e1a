// Builds without a dialog layer answer every request for the dialog as if
// the user had cancelled it.
#include "DoUI.h"

bool DoUI() { return false; }

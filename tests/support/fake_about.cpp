// Test programs link the plug-in's code without a window system; the
// About box is a double that only counts how often it was shown. The real
// About box is tested through the built Windows module.
#include "plugin/plugin_handlers.h"

int gAboutBoxShown = 0;

void DoAbout() { ++gAboutBoxShown; }

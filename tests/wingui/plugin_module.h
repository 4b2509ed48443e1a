// The built filter module, loaded the way a host loads it. It is loaded
// once per test program and stays loaded until the program ends, so that a
// call left stuck in a window never finds the module's code unmapped.
#pragma once

#include <string>

#include "plugin/plugin_entry.h"

struct LoadedPlugin {
    std::string path;
    PluginMainProc entry = nullptr;  // null when loading failed
    std::string error;               // why, when it failed
};

// The module Quillantrix.8bf from the folder named by the environment
// variable QUILLANTRIX_BIN_DIR, or else from this program's own folder.
const LoadedPlugin& ThePlugin();

// The module built again for the tests with a preview whose paint throws
// while the environment variable QUILLANTRIX_TEST_PAINT_THROWS is set
// (QuillantrixPaintFault.8bf, from the same folder).
const LoadedPlugin& ThePaintFaultPlugin();

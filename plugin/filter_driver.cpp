// Placeholder until the tiled driver lands: filtering changes nothing.
#include "plugin_handlers.h"

void DoFilter() {}

#include "registry_params.h"

#include "../plugin/host_result_codes.h"
#include "../plugin/plugin_globals.h"

// The registry is not wired yet: the run behaves as with a host that has no
// registry suite.
int32_t ReadRegistryParameters() { return errPlugInHostInsufficient; }
int32_t WriteRegistryParameters() { return errPlugInHostInsufficient; }

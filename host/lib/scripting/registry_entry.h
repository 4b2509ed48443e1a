// One entry of the descriptor registry: the descriptor a plug-in registered
// under a key, and whether the host keeps it between runs. The registry
// suite holds entries while a run lasts; the registry file keeps the
// persistent ones between runs.
#pragma once

#include "scripting/descriptor.h"

namespace qhost {

struct RegistryEntry {
    Descriptor descriptor;
    bool persistent = false;
};

}  // namespace qhost

// Remembering the parameters between runs in the host's descriptor registry.
#pragma once

#include <cstdint>

int32_t ReadRegistryParameters();
int32_t WriteRegistryParameters();

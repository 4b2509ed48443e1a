// The filter's property list and scripting terminology as resource images.
// The binary layout is described in resources/RESOURCE_FORMAT.md.
#pragma once

#include <cstdint>
#include <vector>

enum class ResourcePlatform { Linux, Windows, Mac };

std::vector<uint8_t> BuildPropertyList(ResourcePlatform platform);
std::vector<uint8_t> BuildTerminology();

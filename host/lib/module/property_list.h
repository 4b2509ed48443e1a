// The filter module's property list as the host reads it: parsing the
// resource image and checking that the module is a filter this host can
// load.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qhost {

struct FilterCase {
    uint8_t inputHandling = 0;
    uint8_t outputHandling = 0;
    uint8_t flags = 0;
};

struct TerminologyReference {
    uint32_t classID = 0;
    uint32_t eventID = 0;
    int16_t terminologyID = 0;
    std::string scope;
};

struct PluginProperties {
    uint32_t kind = 0;
    std::string name;
    std::string category;
    int16_t versionMajor = 0;
    int16_t versionMinor = 0;
    std::map<uint32_t, std::string> entryPoints;  // platform key -> symbol
    std::vector<uint8_t> supportedModes;          // flag bytes
    std::string enableExpression;
    int32_t maxRows = 0;
    int32_t maxColumns = 0;
    std::vector<uint8_t> filterLayerSupport;
    std::vector<FilterCase> filterCases;
    std::optional<TerminologyReference> terminology;
    std::vector<uint32_t> unknownKeys;  // kept, not interpreted
};

// Throws ResourceFormatError with a one-line reason.
PluginProperties ParsePropertyList(const std::vector<uint8_t>& image);

// The property key of this host's platform entry point.
uint32_t ThisPlatformEntryKey();

// Empty when the module is a filter this host can run; otherwise the
// reason, one line.
std::string ValidateProperties(const PluginProperties& properties);

}  // namespace qhost

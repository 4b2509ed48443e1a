// The filter module's scripting terminology as the host reads it: the
// names, keys and types of the parameters a recorded action holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhost {

struct TerminologyParameter {
    std::string name;
    uint32_t key = 0;
    uint32_t type = 0;
    std::string description;
    int16_t flags = 0;
};

struct TerminologyEvent {
    std::string name;
    std::string description;
    uint32_t classID = 0;
    uint32_t eventID = 0;
    uint32_t replyType = 0;
    uint32_t directType = 0;
    int16_t directFlags = 0;
    std::vector<TerminologyParameter> parameters;
};

struct TerminologySuite {
    std::string name;
    std::string description;
    uint32_t code = 0;
    int16_t level = 0;
    int16_t version = 0;
    std::vector<TerminologyEvent> events;
};

struct Terminology {
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    int16_t language = 0;
    int16_t script = 0;
    std::vector<TerminologySuite> suites;
};

// Throws ResourceFormatError with a one-line reason.
Terminology ParseTerminology(const std::vector<uint8_t>& image);

}  // namespace qhost

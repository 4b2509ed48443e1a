// The ranges of the eight grading values: what the dialog's sliders offer
// and what the engine accepts (it clamps anything beyond, silently).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qcli {

struct ParameterRange {
    uint32_t key;
    double sliderLow, sliderHigh;
    double engineLow, engineHigh;
    bool magnitude;  // the engine takes the value's magnitude (a negative acts as positive)
    double defaultValue;
};

// None for keys that are not one of the eight values.
std::optional<ParameterRange> RangeOf(uint32_t key);

// The value the engine uses for `value`.
double EngineValue(const ParameterRange& range, double value);

// "slider 0 to 2, engine -20 to 2, default 1"; empty for other keys.
std::string ParameterRangeText(uint32_t key);

// What the parameter does, in the tool's words where the terminology's
// would mislead: the entire-image flag is only recorded, the filter still
// grades the selection.
std::string ParameterDescription(uint32_t key, const std::string& terminologyDescription);

// A number as the tool shows values: the shortest text that reads back.
std::string ShortNumber(double value);

}  // namespace qcli

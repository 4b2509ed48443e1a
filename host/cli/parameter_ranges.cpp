#include "parameter_ranges.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plugin/host_types.h"
#include "scripting/descriptor_text.h"
#include "plugin/parameter_record.h"
#include "settings_values.h"

namespace qcli {

namespace {

struct Limits {
    double sliderLow, sliderHigh, engineLow, engineHigh;
    bool magnitude;
};

// In index order, beside kSettingsValueKeys and DefaultGUI.
constexpr Limits kLimits[kParameterCount] = {
    {0, 2, -20, 2, false},      // brightness
    {0, 30, 0, 1000, true},     // contrast
    {0, 1, 0, 100, false},      // brightness/contrast adjust
    {0, 3, -1000, 1000, false}, // saturation
    {0, 1, 0, 100, false},      // luminance compensation
    {0.01, 1, 0.01, 100, false},
    {0.01, 1, 0.01, 100, false},
    {0.01, 1, 0.01, 100, false},
};

}  // namespace

std::optional<ParameterRange> RangeOf(uint32_t key) {
    for (int i = 0; i < kParameterCount; ++i) {
        if (kSettingsValueKeys[i] != key) continue;
        const Limits& l = kLimits[i];
        return ParameterRange{key, l.sliderLow, l.sliderHigh, l.engineLow, l.engineHigh, l.magnitude, DefaultGUI.at(i)};
    }
    return std::nullopt;
}

double EngineValue(const ParameterRange& range, double value) {
    if (std::isnan(value)) return range.defaultValue;
    if (range.magnitude) value = std::fabs(value);
    return std::fmin(std::fmax(value, range.engineLow), range.engineHigh);
}

std::string ShortNumber(double value) { return qhost::FloatText(value); }

std::string ParameterDescription(uint32_t key, const std::string& terminologyDescription) {
    if (key == FourCC("ignS"))
        return "entire-image flag: recorded in the action and the remembered values, changes nothing in the "
               "result (the selection is still what is graded)";
    return terminologyDescription;
}

std::string ParameterRangeText(uint32_t key) {
    const std::optional<ParameterRange> r = RangeOf(key);
    if (!r) return {};
    std::string text = "slider " + ShortNumber(r->sliderLow) + " to " + ShortNumber(r->sliderHigh) + ", engine ";
    text += r->magnitude ? "magnitude up to " + ShortNumber(r->engineHigh)
                         : ShortNumber(r->engineLow) + " to " + ShortNumber(r->engineHigh);
    return text + ", default " + ShortNumber(r->defaultValue);
}

}  // namespace qcli

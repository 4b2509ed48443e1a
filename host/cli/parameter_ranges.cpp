/*
 * Joins the dialog's slider tables with the engine's clamp limits for the keys in
 * kSettingsValueKeys. RangeOf finds a key's index and builds a ParameterRange from both sources.
 * EngineValue applies the clamp, and ParameterRangeText and ShortNumber turn a range into the text
 * the params and grade output show.
 */
#include "parameter_ranges.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialog/control_table.h"
#include "plugin/host_types.h"
#include "scripting/descriptor_text.h"
#include "plugin/parameter_record.h"
#include "settings_values.h"

namespace qcli {

namespace {

// The engine's clamp, in index order beside kSettingsValueKeys; the
// sliders' ranges come from the dialog's own table.
struct EngineLimits {
    double low, high;
    bool magnitude;
};

// Must stay in the order of kSettingsValueKeys, because RangeOf indexes both arrays with the same
// i.
constexpr EngineLimits kEngine[kParameterCount] = {
    {-20, 2, false},      // brightness
    {0, 1000, true},      // contrast
    {0, 100, false},      // brightness/contrast adjust
    {-1000, 1000, false}, // saturation
    {0, 100, false},      // luminance compensation
    {0.01, 100, false},   // the three luminance coefficients
    {0.01, 100, false},
    {0.01, 100, false},
};

}  // namespace

std::optional<ParameterRange> RangeOf(uint32_t key) {
    for (int i = 0; i < kParameterCount; ++i) {
        if (kSettingsValueKeys[i] != key) continue;
        const EngineLimits& e = kEngine[i];
        // Slider bounds are the dialog's raw limits divided by its scale; for example, a raw 0 to
        // 200 with a scale of 100 reads as 0 to 2.
        return ParameterRange{key, SldrLowGUI.at(i) / SldrScaleGUI.at(i), SldrHighGUI.at(i) / SldrScaleGUI.at(i),
                              e.low, e.high, e.magnitude, DefaultGUI.at(i)};
    }
    return std::nullopt;
}

double EngineValue(const ParameterRange& range, double value) {
    // NaN gives the default. Otherwise magnitude values lose their sign before clamping: with
    // contrast's limits, -1500 becomes 1500 and then 1000.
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
    // For magnitude values only the upper limit is shown, because it bounds the absolute value.
    std::string text = "slider " + ShortNumber(r->sliderLow) + " to " + ShortNumber(r->sliderHigh) + ", engine ";
    text += r->magnitude ? "magnitude up to " + ShortNumber(r->engineHigh)
                         : ShortNumber(r->engineLow) + " to " + ShortNumber(r->engineHigh);
    return text + ", default " + ShortNumber(r->defaultValue);
}

}  // namespace qcli

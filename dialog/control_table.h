// The eight slider/field pairs, one row per parameter in record order, and
// the dialog's other control ids. The defaults (DefaultGUI) are the
// table InitParameters copies into the record.
#pragma once

#include <boost/array.hpp>
#include <cstdint>

#include "../plugin/parameter_record.h"

typedef boost::array<int16_t, kParameterCount> ControlIDRow;
typedef boost::array<int32_t, kParameterCount> PositionRow;
typedef boost::array<double, kParameterCount> ScaleRow;

extern const ControlIDRow SldrGUI;     // slider ids
extern const ControlIDRow EditGUI;     // edit field ids
extern const PositionRow SldrLowGUI;   // slider minimum, in positions
extern const PositionRow SldrHighGUI;  // slider maximum, in positions
extern const ScaleRow SldrScaleGUI;    // parameter = position / scale

// The row of a slider or field id, -1 for any other id.
int pairRowOfSlider(int32_t id);
int pairRowOfField(int32_t id);

// The dialog's buttons and check boxes.
constexpr int16_t kOKButton = 1;
constexpr int16_t kCancelButton = 2;
constexpr int16_t kEntireImageCheckBox = 11;  // Windows, hidden
constexpr int16_t kResetButton = 12;
constexpr int16_t kBitmapControl = 13;        // Windows
constexpr int16_t kSaveSettingsButton = 121;
constexpr int16_t kLoadSettingsButton = 122;

/*
 * Keeps each slider/field pair in step with its value in gParams, both ways. A fill writes record
 * values into the controls; a user edit writes the record, then the other half of the pair, then
 * refreshes the preview. On Windows, setting one control notifies the dialog at once, so
 * lastSliderPos and the guards sliderEventsEnabled and textEventsEnabled stop a change the program
 * makes from being taken as user input. allowProxyUpdate, held false during fills, does the same
 * for a whole refill.
 */
#include "edit_sliders.h"

#include "../plugin/plugin_globals.h"
#include "../preview/proxy_display.h"
#include "../preview/proxy_interaction.h"
#include "control_table.h"
#include "dialog_state.h"
#include "parameter_from_text.h"
#include "parameter_text.h"
#include "slider_position.h"

bool handlersNotInstalledYet = true;
boost::array<int32_t, kParameterCount> lastSliderPos = {{0, 0, 0, 0, 0, 0, 0, 0}};
bool sliderEventsEnabled = true;
bool textEventsEnabled = true;

int32_t initEditSlider(DialogWindow& window, int row, double value) {
    const int16_t slider = SldrGUI.at(row), field = EditGUI.at(row);
    const int32_t low = SldrLowGUI.at(row), high = SldrHighGUI.at(row);
    // Rounded and pinned to the row's range: on row 1 a value of 12.36 with scale 10 gives 123.6 +
    // 0.5 = 124.1, position 124.
    const int32_t position = roundedSliderPosition(value, SldrScaleGUI.at(row), low, high);
    if (window.build() == platformWindows) {
        const int32_t status = window.setFieldText(field, StuffDoubleText(value));
        window.setSliderRange(slider, low, high);
        window.setSliderPosition(slider, position);
        // The position is read back, not assumed, so a later notification at this same position
        // counts as already seen.
        lastSliderPos.at(row) = window.sliderPosition(slider);
        return status;
    }
    window.setSliderRange(slider, low, high);
    window.setSliderPosition(slider, position);
    const int32_t status = window.setFieldText(field, formatParameterMac(value));
    // Handlers are installed only during a window's first fill; otherwise a Reset or Load refill
    // would attach them again.
    if (handlersNotInstalledYet) window.installPairHandlers(row);
    return status;
}

void initAllEditSliders(DialogWindow& window) {
    for (int row = 0; row < kParameterCount; ++row) initEditSlider(window, row, gParams->values.at(row));
    if (window.build() == platformWindows)
        window.setCheckBox(kEntireImageCheckBox, gParams->entireImage != 0);
    else
        handlersNotInstalledYet = false;
}

void refillEditSlidersWin(DialogWindow& window) {
    // The earlier flag is restored, not set true, so a refill made while the flag is already false
    // leaves it false.
    const bool allowed = allowProxyUpdate;
    allowProxyUpdate = false;
    initAllEditSliders(window);
    allowProxyUpdate = allowed;
}

void processSlider(DialogWindow& window, int16_t sliderID, double scale, int16_t fieldID, double& parameter) {
    parameter = double(window.sliderPosition(sliderID)) / scale;
    window.setFieldText(fieldID, formatParameterMac(parameter));
    UpdateProxyItem(window, true);
}

void handleGS(DialogWindow& window, int row) {
    if (!dialogTakesInput() || row < 0 || row >= kParameterCount) return;
    processSlider(window, SldrGUI.at(row), SldrScaleGUI.at(row), EditGUI.at(row), gParams->values.at(row));
}

int32_t processEditText(DialogWindow& window, int32_t nextHandlerStatus, int16_t fieldID, int16_t sliderID,
                        double scale, double& parameter) {
    if (nextHandlerStatus != 0) return nextHandlerStatus;
    parameter = macTextToDouble(window.fieldText(fieldID));
    const int row = pairRowOfSlider(sliderID);
    const int32_t low = row >= 0 ? SldrLowGUI.at(row) : 0, high = row >= 0 ? SldrHighGUI.at(row) : 0;
    // Truncated, not rounded: on row 0 the text 1.239 gives 123.9 and position 123, where the
    // Windows path would give 124.
    window.setSliderPosition(sliderID, truncatedSliderPosition(parameter, scale, low, high));
    UpdateProxyItem(window, true);
    return 0;
}

int32_t handleGT(DialogWindow& window, int row, int32_t nextHandlerStatus) {
    if (nextHandlerStatus != 0) return nextHandlerStatus;
    if (!dialogTakesInput() || row < 0 || row >= kParameterCount) return 0;
    return processEditText(window, nextHandlerStatus, EditGUI.at(row), SldrGUI.at(row), SldrScaleGUI.at(row),
                           gParams->values.at(row));
}

bool winSliderNotification(DialogWindow& window, int32_t sliderID) {
    const int row = pairRowOfSlider(sliderID);
    if (row < 0) return false;
    if (!dialogTakesInput()) return true;
    const int32_t position = window.sliderPosition(SldrGUI.at(row));
    // An unchanged position is dropped, for example the notification after the program's own set;
    // the guards drop changes the program makes to the slider.
    if (position == lastSliderPos.at(row) || !sliderEventsEnabled || !allowProxyUpdate) return true;
    lastSliderPos.at(row) = position;
    double& parameter = gParams->values.at(row);
    parameter = double(position) / SldrScaleGUI.at(row);
    // Text notifications are muted while the field is rewritten, since setFieldText raises
    // EN_CHANGE at once and would parse the text back into the record.
    textEventsEnabled = false;
    window.setFieldText(EditGUI.at(row), StuffDoubleText(parameter));
    textEventsEnabled = true;
    UpdateProxyItem(window, true);
    return true;
}

bool winFieldNotification(DialogWindow& window, int32_t fieldID, int32_t code) {
    const int row = pairRowOfField(fieldID);
    if (row < 0) return false;
    if (code != kEditChangeNotification || !dialogTakesInput()) return true;
    if (!textEventsEnabled || !allowProxyUpdate) return true;
    double& parameter = gParams->values.at(row);
    // Unreadable text gives the row's default; the slider bounds are passed along with it.
    FetchDoubleOrDefault(window.fieldText(EditGUI.at(row)), parameter, SldrLowGUI.at(row), SldrHighGUI.at(row),
                         DefaultGUI.at(row));
    const int16_t slider = SldrGUI.at(row);
    sliderEventsEnabled = false;
    window.setSliderPosition(slider, roundedSliderPosition(parameter, SldrScaleGUI.at(row), SldrLowGUI.at(row),
                                                           SldrHighGUI.at(row)));
    // Reading the position back records it, so the slider notification that this set raises
    // matches lastSliderPos and is dropped even after the guard lifts.
    lastSliderPos.at(row) = window.sliderPosition(slider);
    sliderEventsEnabled = true;
    UpdateProxyItem(window, true);
    return true;
}

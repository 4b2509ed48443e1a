// What the dialog's shared logic needs from the platform's dialog window.
// A platform layer (dialog/win, dialog/mac) implements DialogWindow over
// its window and controls, translates its messages and events into the
// operations of dialog_operations.h and preview/proxy_interaction.h, and
// carries out what they ask through this interface. No operation throws
// on its own account; the platform layer still catches at its callback
// edges whatever a host callback may raise.
#pragma once

#include <cstdint>
#include <string>

#include "../plugin/parameter_structure.h"
#include "../preview/proxy_window.h"

// The controls, addressed by their ids (the same numbers on both builds).
class DialogControls {
public:
    virtual ~DialogControls() = default;

    // Sliders work in whole positions between their minimum and maximum;
    // a position set outside the range lands on the nearer end. On Windows
    // setting the position redraws the trackbar, which may notify the
    // dialog at once (winSliderNotification).
    virtual void setSliderRange(int16_t sliderID, int32_t low, int32_t high) = 0;
    virtual void setSliderPosition(int16_t sliderID, int32_t position) = 0;
    virtual int32_t sliderPosition(int16_t sliderID) = 0;

    // Edit fields. Setting the text answers the platform's status (0 for
    // success); on Windows it notifies the dialog at once
    // (winFieldNotification with EN_CHANGE).
    virtual int32_t setFieldText(int16_t fieldID, const std::string& text) = 0;
    virtual std::string fieldText(int16_t fieldID) = 0;

    // Check boxes (Entire image 11 on Windows) and visibility (Entire
    // image 11 and the bitmap 13, Windows).
    virtual void setCheckBox(int16_t id, bool checked) = 0;
    virtual void showControl(int16_t /*id*/, bool /*visible*/) {}

    // macOS: attach row's slider action (handleGS01 ... handleGS08) to
    // its slider as the live-tracking action and its text handler
    // (handleGT01 ... handleGT08) to its field for the text-input event.
    virtual void installPairHandlers(int /*row*/) {}
};

// The system's button face colour (Windows).
struct FaceColour {
    uint8_t red, green, blue;
};

class DialogWindow : public ProxyWindow, public DialogControls {
public:
    // Ends the dialog: macOS quits the modal loop; Windows ends the dialog
    // box with result (1 OK, 2 Cancel).
    virtual void endDialog(int32_t result) = 0;

    // Save Settings and Load Settings: the platform runs its file chooser
    // modally and, when the user picks a file, the settings file routine
    // with its messages, through params (a view of the live record).
    virtual void saveSettings(const parameterStructure& params) = 0;
    virtual void loadSettings(const parameterStructure& params) = 0;

    // Windows.
    virtual FaceColour buttonFaceColour() { return FaceColour{0, 0, 0}; }
    virtual void focusOK() {}
};

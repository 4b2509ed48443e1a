// The parameter dialog box as the shared dialog logic sees it: controls by
// id, the preview's item 900, the window's size and the file choosers, all
// over one Win32 dialog window.
#pragma once

#include <windows.h>

#include "../dialog_platform.h"

// The methods read and change the live window through the handle, so no control state is cached
// here.
class WinDialogWindow : public DialogWindow {
public:
    // Takes the handle without owning it: no destructor here destroys the window.
    explicit WinDialogWindow(HWND dialog) : dialog_(dialog) {}

    HWND handle() const { return dialog_; }

    // ProxyWindow
    PlatformBuild build() const override { return platformWindows; }
    // In the dialog's client coordinates, as setPreviewArea expects them.
    VRect previewArea() override;
    void setPreviewArea(const VRect& area) override;
    VPoint screenOrigin() override;
    ProxySize windowSize() override;
    // 1 when the show-original check box is checked, otherwise 0.
    int32_t showOriginalValue() override;
    void setShowOriginalValue(int32_t value) override;
    ProxySize clientSize() override;
    ProxySize screenSize() override;
    void moveWindow(int32_t left, int32_t top, ProxySize size) override;
    void invalidate(const VRect& area, bool erase) override;
    void focusPreview() override;
    void trackPointerLeave() override;

    // DialogControls
    void setSliderRange(int16_t sliderID, int32_t low, int32_t high) override;
    void setSliderPosition(int16_t sliderID, int32_t position) override;
    int32_t sliderPosition(int16_t sliderID) override;
    // 0 on success, otherwise a nonzero error code.
    int32_t setFieldText(int16_t fieldID, const std::string& text) override;
    // At most 254 characters; longer text comes back cut.
    std::string fieldText(int16_t fieldID) override;
    void setCheckBox(int16_t id, bool checked) override;
    void showControl(int16_t id, bool visible) override;

    // DialogWindow
    void endDialog(int32_t result) override;
    void saveSettings(const parameterStructure& params) override;
    void loadSettings(const parameterStructure& params) override;
    FaceColour buttonFaceColour() override;
    void focusOK() override;

private:
    // Null when the dialog has no control with that id.
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

    HWND dialog_;
};

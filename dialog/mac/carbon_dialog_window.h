// The parameter dialog's Carbon window as the shared dialog logic sees it:
// its controls by id, its content area, its drawing port, its modal loop
// and the settings choosers.
#pragma once

#include "../dialog_platform.h"
#include "carbon_api.h"

class CarbonDialogWindow : public DialogWindow {
public:
    explicit CarbonDialogWindow(WindowRef window) : window_(window) {}

    WindowRef windowRef() const { return window_; }

    PlatformBuild build() const override { return platformMac; }
    VRect previewArea() override;
    void setPreviewArea(const VRect& area) override;
    VPoint screenOrigin() override;
    ProxySize windowSize() override;
    int32_t showOriginalValue() override;
    void setShowOriginalValue(int32_t value) override;
    void installPreviewHandlers() override;
    void setContentSize(ProxySize size) override;
    void constrainToScreen() override;
    void centreOnMainScreen() override;
    void beginPreviewDrawing() override;
    void eraseArea(const VRect& area) override;
    void* displayContext() override;
    void endPreviewDrawing() override;

    void setSliderRange(int16_t sliderID, int32_t low, int32_t high) override;
    void setSliderPosition(int16_t sliderID, int32_t position) override;
    int32_t sliderPosition(int16_t sliderID) override;
    int32_t setFieldText(int16_t fieldID, const std::string& text) override;
    std::string fieldText(int16_t fieldID) override;
    void setCheckBox(int16_t id, bool checked) override;
    void installPairHandlers(int row) override;

    void endDialog(int32_t result) override;
    void saveSettings(const parameterStructure& params) override;
    void loadSettings(const parameterStructure& params) override;

private:
    ControlRef control(int32_t id);

    WindowRef window_;
    GrafPtr savedPort_ = nullptr;
};

// The dialog whose window is open, or null; set by DoUI for the time the
// window exists, so that the window's callbacks can reach it.
CarbonDialogWindow* dialogOfWindow(WindowRef window);
CarbonDialogWindow* dialogOfControl(ControlRef control);

class CurrentCarbonDialog {
public:
    explicit CurrentCarbonDialog(CarbonDialogWindow& dialog);
    ~CurrentCarbonDialog();
    CurrentCarbonDialog(const CurrentCarbonDialog&) = delete;
    CurrentCarbonDialog& operator=(const CurrentCarbonDialog&) = delete;

private:
    CarbonDialogWindow* previous_;
};

// A recording stand-in for a platform's dialog window: it keeps the state
// of every control, records every call the shared logic makes, and plays
// the platform's part in a session (a user's drags, keys, clicks, pointer
// and wheel, resizes), delivering the notifications a real window would
// deliver, at the moment it would deliver them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dialog/dialog_platform.h"

class FakeDialogWindow : public DialogWindow {
public:
    // A window of the given build whose control 900 has the given bounds
    // (window or client coordinates) inside a window of the given size
    // (macOS content, Windows outer), on a screen of the given size.
    FakeDialogWindow(PlatformBuild build, VRect previewArea, ProxySize window, ProxySize screen,
                     void* displayContext);

    struct Slider {
        int32_t low = 0, high = 0, position = 0;
    };

    // --- What the logic calls ---
    PlatformBuild build() const override { return build_; }
    VRect previewArea() override { return area_; }
    void setPreviewArea(const VRect& area) override;
    VPoint screenOrigin() override { return origin_; }
    ProxySize windowSize() override { return size_; }
    int32_t showOriginalValue() override { return showOriginal_; }
    void setShowOriginalValue(int32_t value) override;
    void installPreviewHandlers() override;
    void setContentSize(ProxySize size) override;
    void constrainToScreen() override;
    void centreOnMainScreen() override;
    void beginPreviewDrawing() override;
    void eraseArea(const VRect& area) override;
    void* displayContext() override { return context_; }
    void endPreviewDrawing() override;
    ProxySize clientSize() override;
    ProxySize screenSize() override { return screen_; }
    void moveWindow(int32_t left, int32_t top, ProxySize size) override;
    void invalidate(const VRect& area, bool erase) override;
    void focusPreview() override { record("focus 900"); }
    void trackPointerLeave() override { record("track leave"); }

    void setSliderRange(int16_t id, int32_t low, int32_t high) override;
    void setSliderPosition(int16_t id, int32_t position) override;
    int32_t sliderPosition(int16_t id) override { return sliders[id].position; }
    int32_t setFieldText(int16_t id, const std::string& text) override;
    std::string fieldText(int16_t id) override { return texts[id]; }
    void setCheckBox(int16_t id, bool checked) override;
    void showControl(int16_t id, bool visible) override;
    void installPairHandlers(int row) override;

    void endDialog(int32_t result) override;
    void saveSettings(const parameterStructure& params) override;
    void loadSettings(const parameterStructure& params) override;
    FaceColour buttonFaceColour() override { return face; }
    void focusOK() override { record("focus OK"); }

    // --- The user's part ---
    // Drags the thumb of a slider to position (pinned by the slider); the
    // slider tells the logic as its platform would.
    void dragSlider(int16_t id, int32_t position);
    // Replaces a field's text (as selecting all and typing): macOS sees
    // one key event, Windows one change notification.
    void typeText(int16_t id, const std::string& text);
    // Types keys one at a time at the end of a field's text.
    void typeKeys(int16_t id, const std::string& keys);
    // macOS: text pasted into a field (no key event).
    void paste(int16_t id, const std::string& text) { texts[id] = text; }
    // A click on a push button or check box (a check box flips first).
    void click(int16_t id);
    // Pointer on the preview's window (global/screen or client
    // coordinates as the build's event carries them).
    bool press(VPoint p);
    bool drag(VPoint p);
    void release(VPoint p);
    bool wheel(VPoint p, int32_t delta);
    // The user resizes the window to size (macOS content, Windows outer),
    // through the platform's proposal hook; returns the size it got.
    ProxySize resize(ProxySize size, int32_t edge = 8);
    // Windows: every trackbar repaints (and notifies).
    void repaintSliders();

    // --- State for the tests ---
    std::map<int16_t, Slider> sliders;
    std::map<int16_t, std::string> texts;
    std::map<int16_t, bool> checks;
    std::map<int16_t, bool> visible;
    std::vector<std::string> calls;  // every call of the logic, in order
    FaceColour face = {236, 233, 216};
    const char* settingsPath = nullptr;  // the chooser's answer; null: cancelled
    int32_t endedWith = 0;               // endDialog's result, 0 while open
    int pairHandlersInstalled = 0;
    bool previewHandlersInstalled = false;
    VPoint position = {0, 0};  // window's top-left on the screen
    // Windows: the frame's extra over the client area.
    int32_t frameExtraWidth = 16, frameExtraHeight = 39;

    void clearCalls() { calls.clear(); }
    size_t count(const std::string& prefix) const;

private:
    void record(const std::string& call) { calls.push_back(call); }
    bool handlesPairs(int16_t id) const;

    PlatformBuild build_;
    VRect area_;
    ProxySize size_;
    ProxySize screen_;
    VPoint origin_;
    void* context_;
    int32_t showOriginal_ = 0;
    bool drawing_ = false;
    std::vector<bool> rowHandlers_ = std::vector<bool>(8, false);
};

std::string RectText(const VRect& r);

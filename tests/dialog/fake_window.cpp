/*
 * Plays a platform's dialog window for the shared dialog logic. Each method the logic calls stores
 * the new control or geometry state and appends one line to calls, so tests can count those lines
 * and check their order. The user's actions (dragSlider, typeText, click, press, drag, release,
 * wheel, resize) change the same state without recording anything. They then call the build's own
 * entry points: the Windows notification and command processors, or the macOS pair handlers and
 * commands. Two Windows echoes are reproduced: setting a trackbar position or a field's text calls
 * back into the logic at once. position is the outer top-left on the screen, and origin_ is where
 * the build's local event coordinates start; each geometry change updates both.
 */
#include "fake_window.h"

#include <algorithm>

#include "dialog/control_table.h"
#include "dialog/dialog_commands.h"
#include "dialog/edit_sliders.h"
#include "persist/settings_file.h"
#include "preview/proxy_interaction.h"

// Writes the fields in the order top,left,bottom,right. Recorded calls and the tests' expected
// strings are compared as this text, so {100,200,583,879} must give "100,200,583,879" on both
// sides.
std::string RectText(const VRect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

namespace {

// Where the Windows client area starts inside the outer window.
constexpr int32_t kClientLeft = 8, kClientTop = 31;

}  // namespace

FakeDialogWindow::FakeDialogWindow(PlatformBuild build, VRect previewArea, ProxySize window, ProxySize screen,
                                   void* displayContext)
    : build_(build), area_(previewArea), size_(window), screen_(screen), origin_{0, 0}, context_(displayContext) {
    position = VPoint{40, 60};
    // On macOS the screen origin is the content's top-left, which is position itself. On Windows
    // it is the client area, kClientTop below and kClientLeft right of the outer corner: a start
    // at (v 40, h 60) gives origin (71, 68).
    origin_ = build_ == platformMac ? position : VPoint{position.v + kClientTop, position.h + kClientLeft};
}

// A prefix match, so "invalidate" counts every invalidation, with or without " erase", while
// "invalidate <rect>" counts only exact, non-erasing ones.
size_t FakeDialogWindow::count(const std::string& prefix) const {
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

// Windows delivers every pair event through its dialog procedure. On macOS a slider or field
// reaches the logic only once installPairHandlers has run for its row. Events before opening, or
// on an id that belongs to no pair (both row lookups negative), are dropped.
bool FakeDialogWindow::handlesPairs(int16_t id) const {
    if (build_ == platformWindows) return true;
    int row = pairRowOfSlider(id);
    if (row < 0) row = pairRowOfField(id);
    return row >= 0 && rowHandlers_[size_t(row)];
}

void FakeDialogWindow::setPreviewArea(const VRect& area) {
    area_ = area;
    record("preview area " + RectText(area));
}

void FakeDialogWindow::setShowOriginalValue(int32_t value) {
    showOriginal_ = value;
    record("show original " + std::to_string(value));
}

void FakeDialogWindow::installPreviewHandlers() {
    previewHandlersInstalled = true;
    record("install preview handlers");
}

void FakeDialogWindow::setContentSize(ProxySize size) {
    const ProxySize previous = size_;
    size_ = size;
    record("content size " + std::to_string(size.width) + "x" + std::to_string(size.height));
    // The bounds hook fires only after installPreviewHandlers, so set-up sizing that happens
    // before it does not re-lay the preview out.
    if (previewHandlersInstalled) macProxyBoundsChanged(*this, previous, size);
}

// Shrinks the window to the screen first, then pins position so the whole window stays on it. For
// example, 1500x1200 on 1280x1024 becomes 1280x1024 at (0, 0). origin_ follows the macOS rule
// (equal to position).
void FakeDialogWindow::constrainToScreen() {
    record("constrain");
    const ProxySize previous = size_;
    size_.width = std::min(size_.width, screen_.width);
    size_.height = std::min(size_.height, screen_.height);
    position.h = std::max(0, std::min(position.h, screen_.width - size_.width));
    position.v = std::max(0, std::min(position.v, screen_.height - size_.height));
    origin_ = position;
    if (previewHandlersInstalled) macProxyBoundsChanged(*this, previous, size_);
}

void FakeDialogWindow::centreOnMainScreen() {
    // Integer halves of the spare space: 948x500 on 1280x1024 lands at h 166, v 262. This records
    // no bounds change, so the preview is not laid out again.
    position = VPoint{(screen_.height - size_.height) / 2, (screen_.width - size_.width) / 2};
    origin_ = position;
    record("centre");
}

void FakeDialogWindow::beginPreviewDrawing() {
    drawing_ = true;
    record("begin drawing");
}

void FakeDialogWindow::eraseArea(const VRect& area) {
    // An erase outside a begin/end drawing pair carries a marker in its record, so tests can find
    // drawing done outside that pair.
    record(std::string(drawing_ ? "" : "outside drawing: ") + "erase " + RectText(area));
}

void FakeDialogWindow::endPreviewDrawing() {
    drawing_ = false;
    record("end drawing");
}

// Windows client size is the outer size minus the frame: the template's 679x483 gives 663x444.
ProxySize FakeDialogWindow::clientSize() {
    return ProxySize{size_.width - frameExtraWidth, size_.height - frameExtraHeight};
}

void FakeDialogWindow::moveWindow(int32_t left, int32_t top, ProxySize size) {
    // Only a real size change reaches winProxySizeChanged; a pure move updates position and
    // origin_ without laying the preview out again.
    const bool resized = size.width != size_.width || size.height != size_.height;
    position = VPoint{top, left};
    origin_ = VPoint{top + kClientTop, left + kClientLeft};
    size_ = size;
    record("move window " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(size.width) +
           "x" + std::to_string(size.height));
    if (resized) winProxySizeChanged(*this);
}

void FakeDialogWindow::invalidate(const VRect& area, bool erase) {
    record("invalidate " + RectText(area) + (erase ? " erase" : ""));
}

void FakeDialogWindow::setSliderRange(int16_t id, int32_t low, int32_t high) {
    Slider& s = sliders[id];
    s.low = low;
    s.high = high;
    // A new range re-pins the stored position, so a slider still at 0 is raised to low when low is
    // above 0.
    s.position = std::max(low, std::min(s.position, high));
    record("range " + std::to_string(id) + " " + std::to_string(low) + ".." + std::to_string(high));
}

void FakeDialogWindow::setSliderPosition(int16_t id, int32_t position) {
    Slider& s = sliders[id];
    // The stored and recorded value is the pinned one: 250 on a 0..200 slider records "slider id
    // 200".
    s.position = std::max(s.low, std::min(position, s.high));
    record("slider " + std::to_string(id) + " " + std::to_string(s.position));
    // A trackbar redraws at once and notifies its dialog while it does.
    if (build_ == platformWindows) processDialogNotifyWin(*this, id);
}

// The notification carries kEditChangeNotification, the same code typeText sends. The logic
// therefore sees its own writes exactly like a user's. The return value is always 0.
int32_t FakeDialogWindow::setFieldText(int16_t id, const std::string& text) {
    texts[id] = text;
    record("text " + std::to_string(id) + " " + text);
    // An edit field reports every change of its text, the program's too.
    if (build_ == platformWindows) processDialogCommandWin(*this, id, kEditChangeNotification);
    return 0;
}

void FakeDialogWindow::setCheckBox(int16_t id, bool checked) {
    checks[id] = checked;
    record("check " + std::to_string(id) + " " + (checked ? "1" : "0"));
}

void FakeDialogWindow::showControl(int16_t id, bool shown) {
    visible[id] = shown;
    record(std::string(shown ? "show " : "hide ") + std::to_string(id));
}

void FakeDialogWindow::installPairHandlers(int row) {
    rowHandlers_[size_t(row)] = true;
    ++pairHandlersInstalled;
    record("install handlers " + std::to_string(row));
}

// endedWith stays 0 until the logic ends the dialog; after OK the tests read 1.
void FakeDialogWindow::endDialog(int32_t result) {
    endedWith = result;
    record("end dialog " + std::to_string(result));
}

void FakeDialogWindow::saveSettings(const parameterStructure& params) {
    // The chooser is recorded even when settingsPath is null (a cancelled chooser). Only a path
    // leads to a file, written in the build's settings format.
    record("save chooser");
    if (settingsPath != nullptr)
        saveSettingsFile(params, settingsPath, build_ == platformWindows ? settingsBuildWindows : settingsBuildMac);
}

void FakeDialogWindow::loadSettings(const parameterStructure& params) {
    record("load chooser");
    if (settingsPath != nullptr)
        loadSettingsFile(params, settingsPath, build_ == platformWindows ? settingsBuildWindows : settingsBuildMac);
}

// Unlike setSliderPosition this records nothing, since only the logic's calls belong in calls.
// Windows gets the trackbar notification; macOS calls handleGS with the pair's row, and only once
// that row's handlers are installed.
void FakeDialogWindow::dragSlider(int16_t id, int32_t to) {
    Slider& s = sliders[id];
    s.position = std::max(s.low, std::min(to, s.high));
    if (build_ == platformWindows) {
        processDialogNotifyWin(*this, id);
    } else if (handlesPairs(id)) {
        handleGS(*this, pairRowOfSlider(id));
    }
}

void FakeDialogWindow::typeText(int16_t id, const std::string& text) {
    // The text is in place before the logic hears of it, because the logic reads the field back.
    // macOS calls handleGT with status 0.
    texts[id] = text;
    if (build_ == platformWindows)
        processDialogCommandWin(*this, id, kEditChangeNotification);
    else if (handlesPairs(id))
        handleGT(*this, pairRowOfField(id), 0);
}

void FakeDialogWindow::typeKeys(int16_t id, const std::string& keys) {
    // Each key extends the field's current text. A macOS paste, which changes texts without an
    // event, is therefore taken up by the next key: paste "0.5", then key "7", gives "0.57".
    for (char key : keys) typeText(id, texts[id] + key);
}

void FakeDialogWindow::click(int16_t id) {
    // The check box flips before dispatch, so the logic reads the new showOriginal value.
    if (id == proxyShowOriginal) showOriginal_ = showOriginal_ == 0 ? 1 : 0;  // an automatic check box
    if (build_ == platformWindows) {
        processDialogCommandWin(*this, id, 0);
        return;
    }
    // On macOS only the buttons listed map to commands; a click on any other id does nothing.
    uint32_t command = 0;
    switch (id) {
        case kOKButton: command = kHICommandOK; break;
        case kCancelButton: command = kHICommandCancel; break;
        case kResetButton: command = kCommandReset; break;
        case kSaveSettingsButton: command = kCommandSave; break;
        case kLoadSettingsButton: command = kCommandLoad; break;
        case proxyShowOriginal: command = kCommandShowOriginal; break;
        default: return;
    }
    processDialogCommandMac(*this, command);
}

bool FakeDialogWindow::press(VPoint p) {
    // Returns whether the build's handler took the press: on macOS a global point, on Windows a
    // client point.
    return build_ == platformWindows ? winProxyButtonDown(*this, p) : macProxyMouseDown(*this, p);
}

bool FakeDialogWindow::drag(VPoint p) {
    if (build_ == platformMac) return macProxyMouseDragged(*this, p);
    // A Windows mouse move has no result to pass back, so drag reports true.
    winProxyMouseMove(*this, p);
    return true;
}

void FakeDialogWindow::release(VPoint p) {
    // macOS has no release event; the drag there lasts until a press outside.
    if (build_ == platformWindows) winProxyButtonUp(*this, p);
}

bool FakeDialogWindow::wheel(VPoint p, int32_t delta) {
    return build_ == platformWindows ? winProxyMouseWheel(*this, p, delta) : macProxyMouseWheel(*this, p, delta);
}

ProxySize FakeDialogWindow::resize(ProxySize size, int32_t edge) {
    // The proposal keeps the current top-left and asks for size. On macOS the bounds hook may
    // raise it, and setContentSize then notifies the preview. On Windows winProxySizing adjusts
    // the rectangle according to edge, so a dragged left or top side moves position. Only a
    // changed size calls winProxySizeChanged.
    VRect proposed = {position.v, position.h, position.v + size.height, position.h + size.width};
    if (build_ == platformMac) {
        macProxyBoundsChanging(proposed);
        setContentSize(ProxySize{proposed.right - proposed.left, proposed.bottom - proposed.top});
        return size_;
    }
    winProxySizing(edge, proposed);
    const ProxySize previous = size_;
    position = VPoint{proposed.top, proposed.left};
    origin_ = VPoint{position.v + kClientTop, position.h + kClientLeft};
    size_ = ProxySize{proposed.right - proposed.left, proposed.bottom - proposed.top};
    if (size_.width != previous.width || size_.height != previous.height) winProxySizeChanged(*this);
    return size_;
}

void FakeDialogWindow::repaintSliders() {
    // A Windows repaint of every trackbar notifies its dialog again, the feedback the logic must
    // ignore; macOS sliders send nothing.
    if (build_ != platformWindows) return;
    for (int16_t id : SldrGUI) processDialogNotifyWin(*this, id);
}

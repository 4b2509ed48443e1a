/*
 * Adapts one Carbon window to the shared dialog interface. Each control is looked up on demand by
 * its numeric id, turned into a ControlID, so a missing control makes setters do nothing and
 * getters answer 0 or empty. A file-wide pointer names the dialog whose window is open.
 * CurrentCarbonDialog sets that pointer for its lifetime and restores the one before it. Callbacks
 * reach the dialog only through dialogOfWindow and dialogOfControl, which answer null for any
 * other window. Preview drawing must be bracketed by beginPreviewDrawing and endPreviewDrawing,
 * which save and restore the current port.
 */
#include "carbon_dialog_window.h"

#include "../control_table.h"
#include "carbon_geometry.h"
#include "mac_controls.h"
#include "mac_handlers.h"
#include "settings_choosers.h"

namespace {

CarbonDialogWindow* gCurrentDialog = nullptr;

}  // namespace

// Only the current dialog's own window matches. A callback from any other window, or one arriving
// when no CurrentCarbonDialog exists, gets null.
CarbonDialogWindow* dialogOfWindow(WindowRef window) {
    return gCurrentDialog != nullptr && window != nullptr && gCurrentDialog->windowRef() == window ? gCurrentDialog
                                                                                                    : nullptr;
}

// Goes through the control's owning window, so a control of the About box or any other window
// answers null.
CarbonDialogWindow* dialogOfControl(ControlRef control) {
    return control != nullptr && gCurrentDialog != nullptr ? dialogOfWindow(GetControlOwner(control)) : nullptr;
}

// Keeps the pointer it replaces, so nested scopes must end in reverse order to restore each other.
CurrentCarbonDialog::CurrentCarbonDialog(CarbonDialogWindow& dialog) : previous_(gCurrentDialog) {
    gCurrentDialog = &dialog;
}

CurrentCarbonDialog::~CurrentCarbonDialog() { gCurrentDialog = previous_; }

ControlRef CarbonDialogWindow::control(int32_t id) { return findControl(window_, controlIDFor(id)); }

VRect CarbonDialogWindow::previewArea() { return getVRectFromWindowItem(window_, controlIDFor(kDProxyControlID)); }

void CarbonDialogWindow::setPreviewArea(const VRect& area) {
    ControlRef preview = control(kDProxyControlID);
    if (preview == nullptr) return;
    const Rect bounds = toRect(area);
    SetControlBounds(preview, &bounds);
}

// The content region's bounds are global, so this is the content's top-left on screen, with the
// vertical coordinate first. If the bounds cannot be read, the zero rectangle gives (0, 0).
VPoint CarbonDialogWindow::screenOrigin() {
    Rect content = {0, 0, 0, 0};
    GetWindowBounds(window_, kWindowContentRgn, &content);
    return VPoint{content.top, content.left};
}

// Example: content top 40, left 100, bottom 540 and right 1048 give width 948 and height 500.
ProxySize CarbonDialogWindow::windowSize() {
    Rect content = {0, 0, 0, 0};
    GetWindowBounds(window_, kWindowContentRgn, &content);
    return ProxySize{content.right - content.left, content.bottom - content.top};
}

int32_t CarbonDialogWindow::showOriginalValue() {
    ControlRef box = control(proxyShowOriginal);
    return box != nullptr ? GetControl32BitValue(box) : 0;
}

void CarbonDialogWindow::setShowOriginalValue(int32_t value) {
    ControlRef box = control(proxyShowOriginal);
    if (box != nullptr) SetControl32BitValue(box, value);
}

void CarbonDialogWindow::installPreviewHandlers() { installProxyHandlers(window_); }

void CarbonDialogWindow::setContentSize(ProxySize size) {
    Rect content = {0, 0, 0, 0};
    // The top-left corner stays put and only the right and bottom edges move. For example, left
    // 100 and width 40000 make 40100, which stops at 32767. If the bounds cannot be read, the
    // window is left as it is.
    if (GetWindowBounds(window_, kWindowContentRgn, &content) != noErr) return;
    // A remembered size too large for Carbon's coordinates stops at their end.
    content.right = clampToShort(int64_t(content.left) + size.width);
    content.bottom = clampToShort(int64_t(content.top) + size.height);
    SetWindowBounds(window_, kWindowContentRgn, &content);
}

void CarbonDialogWindow::constrainToScreen() {
    ConstrainWindowToScreen(window_, kWindowStructureRgn, kWindowConstrainMayResize | kWindowConstrainMoveRegardlessOfFit,
                            nullptr, nullptr);
}

void CarbonDialogWindow::centreOnMainScreen() { RepositionWindow(window_, nullptr, kWindowCenterOnMainScreen); }

// Must come before endPreviewDrawing, whose SetPort restores the port saved here.
void CarbonDialogWindow::beginPreviewDrawing() {
    GetPort(&savedPort_);
    SetPortWindowPort(window_);
}

void CarbonDialogWindow::eraseArea(const VRect& area) {
    const Rect r = toRect(area);
    EraseRect(&r);
}

// The window's graphics port is handed out untyped as the preview's drawing context.
void* CarbonDialogWindow::displayContext() { return GetWindowPort(window_); }

void CarbonDialogWindow::endPreviewDrawing() {
    // The cursor is reset to the arrow before the saved port comes back.
    InitCursor();
    SetPort(savedPort_);
}

void CarbonDialogWindow::setSliderRange(int16_t sliderID, int32_t low, int32_t high) {
    ControlRef slider = control(sliderID);
    if (slider == nullptr) return;
    SetControl32BitMinimum(slider, low);
    SetControl32BitMaximum(slider, high);
}

void CarbonDialogWindow::setSliderPosition(int16_t sliderID, int32_t position) {
    ControlRef slider = control(sliderID);
    if (slider != nullptr) SetControl32BitValue(slider, position);
}

int32_t CarbonDialogWindow::sliderPosition(int16_t sliderID) {
    ControlRef slider = control(sliderID);
    return slider != nullptr ? GetControl32BitValue(slider) : 0;
}

// Answers setControlText's status, which is paramErr when the field is missing.
int32_t CarbonDialogWindow::setFieldText(int16_t fieldID, const std::string& text) {
    return setControlText(control(fieldID), text);
}

std::string CarbonDialogWindow::fieldText(int16_t fieldID) { return controlText(control(fieldID)); }

void CarbonDialogWindow::setCheckBox(int16_t id, bool checked) {
    ControlRef box = control(id);
    if (box != nullptr) SetControl32BitValue(box, checked ? 1 : 0);
}

// boost::array::at throws std::out_of_range for a row outside 0 to 7, before
// installEditSliderHandlers applies its own row check.
void CarbonDialogWindow::installPairHandlers(int row) {
    installEditSliderHandlers(findControl(window_, controlID_GS.at(row)), findControl(window_, controlID_GT.at(row)),
                              row);
}

// Only ends the application-modal loop running for this window.
void CarbonDialogWindow::endDialog(int32_t) { QuitAppModalLoopForWindow(window_); }

// The qualified calls reach the free functions of the same name rather than these members.
void CarbonDialogWindow::saveSettings(const parameterStructure& params) { ::saveSettings(params); }

void CarbonDialogWindow::loadSettings(const parameterStructure& params) { ::loadSettings(params); }

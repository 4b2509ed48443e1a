/*
 * Carries out each DialogWindow request on one Win32 dialog box: controls are reached through
 * their ids on dialog_, the preview is the child item kDProxyControlID, and geometry passes
 * between RECT and the VRect and VPoint types, which list top or y first. Sizes come from
 * GetWindowRect for the whole window with its frame and from GetClientRect for the inside. Save
 * and load run a file chooser first and touch the settings file only after the user confirms a
 * path.
 */
#include "win_dialog_window.h"

#include <commctrl.h>

#include "../../persist/settings_file.h"
#include "../control_table.h"
#include "file_choosers.h"

namespace {

VRect ToVRect(const RECT& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

// Longest text a field gives back; longer text is cut.
constexpr int kFieldTextLimit = 254;

}  // namespace

VRect WinDialogWindow::previewArea() {
    RECT r{};
    GetWindowRect(item(kDProxyControlID), &r);
    // GetWindowRect gives screen coordinates; mapping the rectangle's two corners from the screen
    // into dialog_ makes them relative to the dialog's client area, the space setPreviewArea moves
    // the item in.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return ToVRect(r);
}

void WinDialogWindow::setPreviewArea(const VRect& area) {
    // With SWP_NOREDRAW nothing is repainted by the move itself; invalidate is the way to ask for
    // it.
    SetWindowPos(item(kDProxyControlID), nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

VPoint WinDialogWindow::screenOrigin() {
    POINT origin{0, 0};
    ClientToScreen(dialog_, &origin);
    return VPoint{origin.y, origin.x};
}

ProxySize WinDialogWindow::windowSize() {
    RECT r{};
    GetWindowRect(dialog_, &r);
    return ProxySize{r.right - r.left, r.bottom - r.top};
}

int32_t WinDialogWindow::showOriginalValue() {
    return IsDlgButtonChecked(dialog_, proxyShowOriginal) == BST_CHECKED ? 1 : 0;
}

void WinDialogWindow::setShowOriginalValue(int32_t value) {
    CheckDlgButton(dialog_, proxyShowOriginal, value != 0 ? BST_CHECKED : BST_UNCHECKED);
}

ProxySize WinDialogWindow::clientSize() {
    RECT r{};
    GetClientRect(dialog_, &r);
    return ProxySize{r.right - r.left, r.bottom - r.top};
}

ProxySize WinDialogWindow::screenSize() {
    return ProxySize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void WinDialogWindow::moveWindow(int32_t left, int32_t top, ProxySize size) {
    MoveWindow(dialog_, left, top, size.width, size.height, TRUE);
}

void WinDialogWindow::invalidate(const VRect& area, bool erase) {
    const RECT r{area.left, area.top, area.right, area.bottom};
    InvalidateRect(dialog_, &r, erase ? TRUE : FALSE);
}

void WinDialogWindow::focusPreview() { SetFocus(item(kDProxyControlID)); }

void WinDialogWindow::trackPointerLeave() {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = dialog_;
    TrackMouseEvent(&track);
}

void WinDialogWindow::setSliderRange(int16_t sliderID, int32_t low, int32_t high) {
    // MAKELPARAM packs low and high into the two 16-bit halves of the message argument.
    SendDlgItemMessageA(dialog_, sliderID, TBM_SETRANGE, TRUE, MAKELPARAM(low, high));
}

void WinDialogWindow::setSliderPosition(int16_t sliderID, int32_t position) {
    SendDlgItemMessageA(dialog_, sliderID, TBM_SETPOS, TRUE, position);
}

int32_t WinDialogWindow::sliderPosition(int16_t sliderID) {
    return int32_t(SendDlgItemMessageA(dialog_, sliderID, TBM_GETPOS, 0, 0));
}

int32_t WinDialogWindow::setFieldText(int16_t fieldID, const std::string& text) {
    // Success gives 0; failure gives the system's last error, or 1 when that is 0, so a failure
    // never reads as 0.
    return SetDlgItemTextA(dialog_, fieldID, text.c_str()) ? 0 : int32_t(GetLastError() ? GetLastError() : 1);
}

std::string WinDialogWindow::fieldText(int16_t fieldID) {
    char text[kFieldTextLimit + 1] = {};
    const UINT length = GetDlgItemTextA(dialog_, fieldID, text, sizeof(text));
    // GetDlgItemTextA copies at most 254 characters plus the terminator and returns how many it
    // copied; the check keeps the length within those 254.
    return std::string(text, length < sizeof(text) ? length : kFieldTextLimit);
}

void WinDialogWindow::setCheckBox(int16_t id, bool checked) {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void WinDialogWindow::showControl(int16_t id, bool visible) { ShowWindow(item(id), visible ? SW_SHOW : SW_HIDE); }

void WinDialogWindow::endDialog(int32_t result) { EndDialog(dialog_, result); }

void WinDialogWindow::saveSettings(const parameterStructure& params) {
    std::string path;
    if (ChooseSettingsFile(dialog_, settingsChooserSave, path)) saveSettingsFile(params, path.c_str());
}

void WinDialogWindow::loadSettings(const parameterStructure& params) {
    std::string path;
    if (ChooseSettingsFile(dialog_, settingsChooserOpen, path)) loadSettingsFile(params, path.c_str());
}

FaceColour WinDialogWindow::buttonFaceColour() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return FaceColour{GetRValue(face), GetGValue(face), GetBValue(face)};
}

void WinDialogWindow::focusOK() { SetFocus(item(kOKButton)); }

/*
 * Builds the ControlIDs of the pairs' sliders and fields from the shared tables, and reads and
 * writes controls by ControlID. Each failure maps to null, a zero rectangle, paramErr or an empty
 * string. Text crosses to and from the controls as UTF-8 through a CFString owned by CFHolder.
 */
#include "mac_controls.h"

#include <memory>
#include <vector>

#include "../control_table.h"
#include "cf_holder.h"

namespace {

// Each numeric id of a row gets the shared signature, and index i stays row i.
boost::array<ControlID, kParameterCount> controlIDsOf(const ControlIDRow& ids) {
    boost::array<ControlID, kParameterCount> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = controlIDFor(ids[i]);
    return out;
}

}  // namespace

const boost::array<ControlID, kParameterCount> controlID_GS = controlIDsOf(SldrGUI);
const boost::array<ControlID, kParameterCount> controlID_GT = controlIDsOf(EditGUI);
const ControlID textCID01 = {kControlSignature, 1};
const ControlID textCID02 = {kControlSignature, 2};
const ControlID textCID03 = {kControlSignature, 3};

ControlID controlIDFor(SInt32 id) { return ControlID{kControlSignature, id}; }

// Any failure status of GetControlByID gives null, not the status itself.
ControlRef findControl(WindowRef window, const ControlID& id) {
    ControlRef control = nullptr;
    if (GetControlByID(window, &id, &control) != noErr) return nullptr;
    return control;
}

Rect getRectFromWindowItem(WindowRef window, ControlID id) {
    Rect bounds = {0, 0, 0, 0};
    ControlRef control = findControl(window, id);
    if (control != nullptr) GetControlBounds(control, &bounds);
    return bounds;
}

VRect getVRectFromWindowItem(WindowRef window, ControlID id) {
    const Rect r = getRectFromWindowItem(window, id);
    return VRect{r.top, r.left, r.bottom, r.right};
}

OSStatus setControlText(ControlRef control, const std::string& text) {
    if (control == nullptr) return paramErr;
    CFHolder<CFStringRef> string(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
    if (!string) return paramErr;
    const CFStringRef value = string.get();
    // The control receives the address and size of the string reference. The holder releases this
    // function's own reference on return.
    return SetControlData(control, kControlEntireControl, kControlEditTextCFStringTag, sizeof value, &value);
}

std::string controlText(ControlRef control) {
    CFStringRef value = nullptr;
    if (control == nullptr ||
        GetControlData(control, kControlEntireControl, kControlEditTextCFStringTag, sizeof value, &value, nullptr) != noErr)
        return std::string();
    // The holder releases the string the control handed back, on every path out.
    CFHolder<CFStringRef> string(value);
    if (!string) return std::string();
    // Room for the longest UTF-8 form plus the terminating zero. At least one byte is kept even if
    // that sum is not positive.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(value), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(size_t(size > 0 ? size : 1));
    if (!CFStringGetCString(value, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) return std::string();
    return std::string(buffer.data());
}

// Standard alerts, captured for tests and answered with their default
// button at once, and debugger messages, captured as text.
#include "standin_state.h"

using namespace carbonstandin;

namespace {

// The default-button text that means "the platform's OK label".
const CFStringRef kDefaultOKText = reinterpret_cast<CFStringRef>(-1L);

// Both null and the default-OK marker become an empty string, so an empty recorded default button
// means the platform label or none.
std::string buttonText(CFStringRef text) {
    if (text == nullptr || text == kDefaultOKText) return {};
    return textOf(text);
}

}  // namespace

extern "C" {

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version) {
    entering("GetStandardAlertDefaultParams");
    // Only version one is accepted; any other version is refused before param is touched.
    if (param == nullptr || version != kStdCFStringAlertVersionOne) return paramErr;
    *param = AlertStdCFStringAlertParamRec{};
    param->version = version;
    param->movable = false;
    // The -1 marker gives callers a non-null text without a real string object behind it.
    param->defaultText = kDefaultOKText;
    param->defaultButton = 1;  // the OK button
    return noErr;
}

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    entering("CreateStandardAlert");
    if (outAlert == nullptr) return paramErr;
    *outAlert = nullptr;
    // Checked before the error text, so a forced failure returns memFullErr even for a null error,
    // with outAlert already cleared.
    if (state().failAlertCreation) return memFullErr;
    if (error == nullptr) return paramErr;
    OpaqueDialogPtr* alert = new OpaqueDialogPtr;
    alert->alert.type = alertType;
    alert->alert.text = textOf(error);
    alert->alert.hasExplanation = explanation != nullptr;
    if (param != nullptr) {
        alert->alert.movable = param->movable != 0;
        alert->alert.defaultButton = buttonText(param->defaultText);
        alert->alert.hasCancelButton = param->cancelText != nullptr;
        alert->alert.hasOtherButton = param->otherText != nullptr;
    }
    *outAlert = alert;
    return noErr;
}

OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP, DialogItemIndex* outItemHit) {
    entering("RunStandardAlert");
    if (inAlert == nullptr) return paramErr;
    // The alert's record is copied into the captured list before the handle is deleted, so the
    // handle is invalid once this returns.
    state().alerts.push_back(inAlert->alert);
    // Running an alert disposes of it.
    delete inAlert;
    // Always reports item 1, the default button, as if the user pressed it at once.
    if (outItemHit != nullptr) *outItemHit = 1;
    return noErr;
}

void DebugStr(ConstStr255Param debuggerMsg) {
    entering("DebugStr");
    if (debuggerMsg == nullptr) return fail("DebugStr of NULL");
    // Reads the length byte and then that many characters: "\x03abc" is recorded as "abc".
    state().debuggerMessages.emplace_back(reinterpret_cast<const char*>(debuggerMsg + 1), debuggerMsg[0]);
}

}  // extern "C"

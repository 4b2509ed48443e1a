/*
 * Shows the Save Settings and Load Settings choosers and acts on the user's choice. saveSettings
 * and loadSettings fill in default chooser options and hand runChooser a lambda that creates the
 * put-file or get-file chooser. runChooser creates the event callback and passes it the parameters
 * plus a pointer to its local dialog reference, then runs the chooser. myNavigationEventCallback
 * disposes of the chooser when it terminates and clears that shared reference, so runChooser does
 * not dispose of it a second time. On a user action, the callback fetches the reply and sends open
 * to handleLoad and save-as to handleSave, which resolve the path, read or write the settings file
 * and show alerts on failure.
 */
#include "settings_choosers.h"

#include <string>

#include "../../persist/settings_file.h"
#include "callback_edge.h"
#include "cf_holder.h"
#include "error_alert.h"
#include "file_paths.h"

namespace {

constexpr OSType kSettingsFileType = 0x51565a20;     // 'QVZ '
constexpr OSType kSettingsFileCreator = 0x517a7672;  // 'Qzvr'

// Disposes of a chooser's reply when it goes.
class ReplyHolder {
public:
    // Keeps only a reference, so the reply must outlive the holder; copying is deleted so
    // NavDisposeReply runs once per reply.
    explicit ReplyHolder(NavReplyRecord& reply) : reply_(reply) {}
    ~ReplyHolder() { NavDisposeReply(&reply_); }
    ReplyHolder(const ReplyHolder&) = delete;
    ReplyHolder& operator=(const ReplyHolder&) = delete;

private:
    NavReplyRecord& reply_;
};

// Runs a chooser made by create with the callback and the user data.
template <class Create>
void runChooser(const parameterStructure& params, Create create) {
    AlertMessagesInUse messages;
    NavDialogRef dialog = nullptr;
    // userData lives on this stack frame and reaches the callback as a void pointer, so it stays
    // valid only while NavDialogRun is running.
    ourSaveDialogUserData userData = {params, &dialog};
    NavEventUPP callback = NewNavEventUPP(myNavigationEventCallback);
    // If creation fails but still writes a dialog, the chooser is not run, but the check below
    // still disposes of it.
    if (create(callback, &userData, &dialog) == noErr && dialog != nullptr) NavDialogRun(dialog);
    // The terminate event disposed of it; a chooser that never ran is
    // disposed of here.
    if (dialog != nullptr) NavDialogDispose(dialog);
    // Disposed of only after the run, because the callback can be invoked until the chooser
    // terminates.
    DisposeNavEventUPP(callback);
}

}  // namespace

void saveSettings(const parameterStructure& params) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    CFHolder<CFStringRef> name(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@.qvz"), CFSTR("untitled")));
    options.saveFileName = name.get();
    runChooser(params, [&](NavEventUPP callback, void* userData, NavDialogRef* dialog) {
        return NavCreatePutFileDialog(&options, kSettingsFileType, kSettingsFileCreator, callback, userData, dialog);
    });
}

void loadSettings(const parameterStructure& params) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    runChooser(params, [&](NavEventUPP callback, void* userData, NavDialogRef* dialog) {
        return NavCreateGetFileDialog(&options, nullptr, callback, nullptr, nullptr, userData, dialog);
    });
}

void myNavigationEventCallback(NavEventCallbackMessage selector, NavCBRecPtr callbackRecord, void* userData) {
    atCallbackEdge([&] {
        if (userData == nullptr || callbackRecord == nullptr) return;
        const ourSaveDialogUserData data = *static_cast<const ourSaveDialogUserData*>(userData);
        if (selector == kNavCBTerminate) {
            if (data.dialog != nullptr && *data.dialog != nullptr) {
                // Clearing the reference through the copied pointer updates runChooser's local
                // variable, so its own dispose check is skipped.
                NavDialogDispose(*data.dialog);
                *data.dialog = nullptr;
            }
            return;
        }
        if (selector != kNavCBUserAction) return;
        NavReplyRecord reply;
        if (NavDialogGetReply(callbackRecord->context, &reply) != noErr) return;
        // Built only after NavDialogGetReply succeeds, so a reply that was never filled in is
        // never disposed of.
        ReplyHolder holder(reply);
        switch (callbackRecord->userAction) {
            case kNavUserActionOpen: handleLoad(&reply, data); break;
            case kNavUserActionSaveAs: handleSave(&reply, data); break;
            default: break;
        }
    });
}

OSStatus handleSave(NavReplyRecord* reply, const ourSaveDialogUserData& userData) {
    // An invalid save reply returns quietly, while handleLoad alerts in the same case.
    if (!reply->validRecord) return noErr;
    std::string path;
    const OSStatus status = getFullPathFSRefToString(reply, path);
    if (status != noErr) {
        doErrorAlert(status, msgNoFilePath);
        return status;
    }
    // A failed write is reported only by an alert; the status returned is the one from
    // setSettingsFinderInfo.
    if (!writeParamsToFile(userData.params, path.c_str(), settingsBuildMac)) doErrorAlert(msgSaveFailed);
    return setSettingsFinderInfo(path);
}

OSStatus handleLoad(NavReplyRecord* reply, const ourSaveDialogUserData& userData) {
    if (!reply->validRecord) {
        doErrorAlert(msgNoValidRecord);
        // kNoPlatformStatus marks failures that carry no OSStatus of their own.
        return kNoPlatformStatus;
    }
    std::string path;
    const OSStatus status = getFullPathFSRefToString(reply, path);
    if (status != noErr) {
        doErrorAlert(status, msgNoFilePath);
        return status;
    }
    if (!loadParamsFromFile(userData.params, path.c_str(), settingsBuildMac)) {
        doErrorAlert(msgLoadFailedMac);
        return kNoPlatformStatus;
    }
    return noErr;
}

/*
 * Turns File Manager references into POSIX paths and stamps saved settings files with their Finder
 * type and creator. A chooser's path is built in steps: the selection is coerced to an FSRef, that
 * reference gives a folder or file path, and when saving, a slash and the typed name are appended.
 * Each function answers a status, and the output path stays empty on any failure.
 */
#include "file_paths.h"

#include <cstring>
#include <vector>

#include "error_alert.h"

namespace {

constexpr OSType kSettingsFileType = 0x51565a20;     // 'QVZ '
constexpr OSType kSettingsFileCreator = 0x517a7672;  // 'Qzvr'

// Disposes of a descriptor when it goes.
class DescHolder {
public:
    // A null handle marks a descriptor that was never filled, so only one that AECoerceDesc
    // produced is disposed.
    DescHolder() { desc_.dataHandle = nullptr; }
    ~DescHolder() {
        if (desc_.dataHandle != nullptr) AEDisposeDesc(&desc_);
    }
    DescHolder(const DescHolder&) = delete;
    DescHolder& operator=(const DescHolder&) = delete;
    AEDesc* get() { return &desc_; }

private:
    AEDesc desc_;
};

}  // namespace

OSStatus getDirPathFSRefToString(const FSRef& fileRef, std::string& path) {
    path.clear();
    // The buffer's size, terminating zero included, is the limit handed to FSRefMakePath.
    UInt8 buffer[kMaxPathBytes];
    const OSStatus status = FSRefMakePath(&fileRef, buffer, sizeof buffer);
    if (status != noErr) return status;
    path.assign(reinterpret_cast<const char*>(buffer));
    return noErr;
}

OSStatus getFullPathFSRefToString(NavReplyRecord* reply, std::string& path) {
    path.clear();
    DescHolder desc;
    // A selection that cannot become an FSRef answers kSelectionNotAFile, whatever the coercion's
    // own status was.
    if (AECoerceDesc(&reply->selection, typeFSRef, desc.get()) != noErr) return kSelectionNotAFile;
    FSRef fileRef;
    const OSStatus got = AEGetDescData(desc.get(), &fileRef, sizeof fileRef);
    if (got != noErr) return got;
    std::string chosen;
    const OSStatus status = getDirPathFSRefToString(fileRef, chosen);
    if (status != noErr) return status;
    if (reply->saveFileName != nullptr) {
        // The name must be one Mac Roman can hold; it is then put into the
        // path in the file system's encoding (UTF-8), the way it was typed.
        const CFIndex length = CFStringGetLength(reply->saveFileName);
        // One is added for the terminating zero, which the maximum size leaves out. The Mac Roman
        // copy serves only as a test.
        std::vector<char> macRoman(size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingMacRoman)) + 1);
        if (!CFStringGetCString(reply->saveFileName, macRoman.data(), CFIndex(macRoman.size()),
                                kCFStringEncodingMacRoman)) {
            // Only this failure shows an alert; the UTF-8 and length failures below answer
            // kNoPlatformStatus without one.
            doErrorAlert(kNoPlatformStatus, msgNoCString);
            return kNoPlatformStatus;
        }
        std::vector<char> utf8(size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1);
        if (!CFStringGetCString(reply->saveFileName, utf8.data(), CFIndex(utf8.size()), kCFStringEncodingUTF8))
            return kNoPlatformStatus;
        const size_t nameBytes = std::strlen(utf8.data());
        // Folder, slash, name and terminating zero must all fit. A 1000-byte folder takes a name
        // of up to 22 bytes (1000 + 1 + 22 + 1 = 1024), and a 23-byte name is refused.
        if (chosen.size() + 1 + nameBytes + 1 > kMaxPathBytes) return kNoPlatformStatus;
        chosen += '/';
        chosen += utf8.data();
    }
    path = chosen;
    return noErr;
}

OSStatus setSettingsFinderInfo(const std::string& path) {
    FSRef fileRef;
    OSStatus status = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &fileRef, nullptr);
    if (status != noErr) {
        doErrorAlert(status, msgNoPathForCatalogInfo);
        return status;
    }
    FSCatalogInfo catalogInfo;
    // Zeroing first leaves every Finder field not set below at 0.
    std::memset(&catalogInfo, 0, sizeof catalogInfo);
    FileInfo info;
    std::memset(&info, 0, sizeof info);
    info.fileType = kSettingsFileType;
    info.fileCreator = kSettingsFileCreator;
    info.finderFlags = 0;
    info.location.v = 0;
    info.location.h = 0;
    std::memcpy(catalogInfo.finderInfo, &info, sizeof info);
    status = FSSetCatalogInfo(&fileRef, kFSCatInfoFinderInfo, &catalogInfo);
    if (status != noErr) doErrorAlert(status, msgCannotSetCatalogInfo);
    return status;
}

// Reading and writing the preview's level, offsets, focal point and window
// size in the scripting descriptor and the registry entry. No value is
// limited here; the geometry brings them into range when it next runs.
#include "../plugin/host_result_codes.h"
#include "proxy_data.h"

proxyData pData = {};

namespace {

struct PreviewKey {
    DescriptorKeyID key;
    int32_t* field;
};

// Scripting keys: the first seven; registry keys: all nine, in this order.
const PreviewKey kPreviewKeys[] = {
    {FourCC("Zoom"), &pData.zoomLevel},    {FourCC("Zmoh"), &pData.offsetH},
    {FourCC("Zmov"), &pData.offsetV},      {FourCC("Zmfh"), &pData.focalPoint.h},
    {FourCC("Zmfv"), &pData.focalPoint.v}, {FourCC("Zmww"), &pData.windowWidth},
    {FourCC("Zmwh"), &pData.windowHeight}, {FourCC("Zmpw"), &pData.frameWidth},
    {FourCC("Zmph"), &pData.frameHeight},
};
constexpr int kScriptingKeys = 7;
constexpr int kRegistryKeys = 9;

}  // namespace

OSErr proxyWriteScripting(WriteDescriptorProcs* procs, PIWriteDescriptor token) {
    if (procs == nullptr || procs->putIntegerProc == nullptr) return errPlugInHostInsufficient;
    OSErr err = noErr;
    for (int i = 0; i < kScriptingKeys; ++i)
        err = procs->putIntegerProc(token, kPreviewKeys[i].key, *kPreviewKeys[i].field);
    return err;
}

OSErr proxyReadScripting(ReadDescriptorProcs* procs, PIReadDescriptor token, uint32_t key) {
    for (int i = 0; i < kScriptingKeys; ++i) {
        if (kPreviewKeys[i].key != key) continue;
        if (procs == nullptr || procs->getIntegerProc == nullptr) return errPlugInHostInsufficient;
        int32_t value = 0;
        OSErr err = procs->getIntegerProc(token, &value);
        if (err == noErr) *kPreviewKeys[i].field = value;
        return err;
    }
    return errUnknownDescriptorKey;
}

OSErr proxyWriteRegistry(PSActionDescriptorProcs* procs, PIActionDescriptor descriptor) {
    if (procs == nullptr || procs->PutInteger == nullptr) return errPlugInHostInsufficient;
    OSErr err = noErr;
    for (int i = 0; i < kRegistryKeys; ++i)
        err = OSErr(procs->PutInteger(descriptor, kPreviewKeys[i].key, *kPreviewKeys[i].field));
    return err;
}

OSErr proxyReadRegistry(PSActionDescriptorProcs* procs, PIActionDescriptor descriptor) {
    if (procs == nullptr || procs->GetInteger == nullptr) return errPlugInHostInsufficient;
    for (int i = 0; i < kRegistryKeys; ++i) {
        int32_t value = 0;
        OSErr err = OSErr(procs->GetInteger(descriptor, kPreviewKeys[i].key, &value));
        if (err != noErr) return err;
        *kPreviewKeys[i].field = value;
    }
    return noErr;
}

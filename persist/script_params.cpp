// The parameters in the host's scripting descriptor: read at Start (which
// also decides whether the dialog is shown) and recorded at Finish.
#include "script_params.h"

#include "../plugin/host_result_codes.h"
#include "../plugin/parameter_record.h"
#include "../plugin/plugin_globals.h"
#include "../preview/proxy_data.h"

namespace {

// In the order of gParams->values, so a key's position here is the index of its value.
const DescriptorKeyID kParameterKeys[kParameterCount] = {
    FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"),
    FourCC("lumC"), FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"),
};
const DescriptorKeyID keyIgnoreSelection = FourCC("ignS");

// The keys handed to the host when the descriptor is opened; ignS is read
// when present but never reported missing.
DescriptorKeyID gExpectedKeys[] = {
    FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"), FourCC("lumC"),
    FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"), FourCC("Zoom"), FourCC("Zmoh"),
    FourCC("Zmov"), FourCC("Zmfh"), FourCC("Zmfv"), 0,
};

// Returns -1 for any key outside the eight, which the reader then tries as ignS or hands to the
// preview proxy.
int ParameterIndexOf(DescriptorKeyID key) {
    for (int i = 0; i < kParameterCount; ++i)
        if (kParameterKeys[i] == key) return i;
    return -1;
}

}  // namespace

OSErr ReadScriptParameters(Boolean* displayDialog) {
    // The plug-in's own preference is the answer whenever no usable descriptor is found below.
    if (displayDialog == nullptr) return errMissingParameter;
    *displayDialog = gData->promptForParameters;

    PIDescriptorParameters* block = gFilterRecord->descriptorParameters;
    // A missing block, procs table, descriptor or required procedure is not an error: nothing is
    // read and noErr is returned.
    if (block == nullptr) return noErr;
    ReadDescriptorProcs* procs = block->readDescriptorProcs;
    if (procs == nullptr || block->descriptor == nullptr) return noErr;
    if (procs->openReadDescriptorProc == nullptr || procs->getKeyProc == nullptr ||
        procs->closeReadDescriptorProc == nullptr)
        return noErr;

    PIReadDescriptor token = procs->openReadDescriptorProc(block->descriptor, gExpectedKeys);
    // When the host cannot open the descriptor, playInfo alone decides whether the dialog is
    // shown.
    if (token == nullptr) {
        *displayDialog = block->playInfo == plugInDialogDisplay;
        return noErr;
    }

    OSErr loopError = noErr;
    DescriptorKeyID key = 0;
    DescType type = 0;
    int32_t flags = 0;
    // getKeyProc returns false once no keys remain. After an error the next key is still fetched
    // and then the loop stops; the function returns the close procedure's result.
    while (procs->getKeyProc(token, &key, &type, &flags)) {
        if (loopError != noErr) break;
        const int index = ParameterIndexOf(key);
        if (index >= 0) {
            double value = 0.0;
            loopError = procs->getFloatProc ? procs->getFloatProc(token, &value)
                                            : errPlugInHostInsufficient;
            // at() checks the index, which is 0 to 7 here.
            if (loopError == noErr) gParams->values.at(index) = value;
        } else if (key == keyIgnoreSelection) {
            Boolean value = 0;
            loopError = procs->getBooleanProc ? procs->getBooleanProc(token, &value)
                                              : errPlugInHostInsufficient;
            if (loopError == noErr) gParams->entireImage = value;
        } else {
            // Every other key goes to the preview proxy, whose error stops the loop like the
            // others.
            loopError = proxyReadScripting(procs, token, key);
        }
    }
    const OSErr result = procs->closeReadDescriptorProc(token);

    // The read descriptor is disposed and its pointer cleared, so the block holds no handle that
    // has already been released.
    if (gFilterRecord->handleProcs != nullptr && gFilterRecord->handleProcs->disposeProc != nullptr)
        gFilterRecord->handleProcs->disposeProc(block->descriptor);
    block->descriptor = nullptr;
    *displayDialog = block->playInfo == plugInDialogDisplay;
    return result;
}

OSErr WriteScriptParameters() {
    const ParameterValues values = gParams->values;
    PIDescriptorParameters* block = gFilterRecord->descriptorParameters;
    if (block == nullptr) return noErr;
    WriteDescriptorProcs* procs = block->writeDescriptorProcs;
    if (procs == nullptr || procs->openWriteDescriptorProc == nullptr ||
        procs->closeWriteDescriptorProc == nullptr || procs->putFloatProc == nullptr)
        return noErr;

    PIWriteDescriptor token = procs->openWriteDescriptorProc();
    // A host that offers the procedures but returns no token is reported as an error, unlike
    // missing procedures.
    if (token == nullptr) return errMissingParameter;
    for (int i = 0; i < kParameterCount; ++i)
        procs->putFloatProc(token, kParameterKeys[i], &values.at(i));
    proxyWriteScripting(procs, token);
    // ignS is written only when true; on a later read its absence leaves entireImage as it was.
    if (gParams->entireImage && procs->putBooleanProc != nullptr)
        procs->putBooleanProc(token, keyIgnoreSelection, gParams->entireImage);

    // The old descriptor is disposed before its pointer is overwritten by the new one.
    if (block->descriptor != nullptr && gFilterRecord->handleProcs != nullptr &&
        gFilterRecord->handleProcs->disposeProc != nullptr) {
        gFilterRecord->handleProcs->disposeProc(block->descriptor);
        block->descriptor = nullptr;
    }
    PIDescriptorHandle written = nullptr;
    procs->closeWriteDescriptorProc(token, &written);
    // The handle made by the close procedure becomes the block's descriptor, for the host to
    // record.
    block->descriptor = written;
    block->recordInfo = 0;
    return noErr;
}

/*
 * Creates, locks, unlocks and fills the plug-in's two records: the parameter record held in the
 * host's parameters handle, and the data record, whose handle is kept as an integer through
 * gDataHandle. Both are allocated with the host's newProc. LockHandles needs both to exist, and
 * InitParameters and InitData write through gParams and gData.
 */
#include "record_operations.h"

#include <cstring>

#include "../engine/color_luts.h"
#include "host_result_codes.h"
#include "plugin_globals.h"

const ParameterValues DefaultGUI = {{1.0, 0.0, 0.75, 1.0, 1.0, 0.2126, 0.7152, 0.0722}};

void CreateParametersHandle(int32_t size) {
    // A null handle from newProc is left in parameters, so a later LockHandles reports
    // filterBadParameters.
    gFilterRecord->parameters = gFilterRecord->handleProcs->newProc(size);
    if (gFilterRecord->parameters == nullptr) *gResult = memFullErr;
}

void CreateDataHandle(int32_t size) {
    Handle h = gFilterRecord->handleProcs->newProc(size);
    // On failure *gDataHandle keeps its earlier value.
    if (h != nullptr)
        *gDataHandle = reinterpret_cast<intptr_t>(h);
    else
        *gResult = memFullErr;
}

OSErr LockHandles(parameterRecord*& params, dataRecord*& data) {
    // Checked before locking so that a handle never created is never passed to lockProc.
    if (gFilterRecord->parameters == nullptr || *gDataHandle == 0) {
        *gResult = filterBadParameters;
        return filterBadParameters;
    }
    HandleProcs* procs = gFilterRecord->handleProcs;
    params = static_cast<parameterRecord*>(procs->lockProc(gFilterRecord->parameters, true));
    data = static_cast<dataRecord*>(
        procs->lockProc(reinterpret_cast<Handle>(*gDataHandle), true));
    if (params == nullptr || data == nullptr) {
        *gResult = memFullErr;
        return memFullErr;
    }
    return noErr;
}

void UnlockHandles() {
    // Each handle is guarded separately, so this can run after a partial creation or when no
    // record is present.
    if (gFilterRecord == nullptr || gFilterRecord->handleProcs == nullptr) return;
    if (gDataHandle != nullptr && *gDataHandle != 0)
        gFilterRecord->handleProcs->unlockProc(reinterpret_cast<Handle>(*gDataHandle));
    if (gFilterRecord->parameters != nullptr)
        gFilterRecord->handleProcs->unlockProc(gFilterRecord->parameters);
}

void InitParameters() {
    gParams->entireImage = 0;
    for (int i = 0; i < kParameterCount; ++i) gParams->values.at(i) = DefaultGUI.at(i);
}

void InitData() {
    gData->promptForParameters = 1;
    gData->lutBufferID = 0;
    gData->lutBuffer = nullptr;
    initColorLUTs();
}

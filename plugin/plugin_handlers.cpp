// Parameters, Prepare, Start, Continue and Finish.
#include "plugin_handlers.h"

#include "../dialog/DoUI.h"
#include "../persist/registry_params.h"
#include "../persist/script_params.h"
#include "enhance_workers.h"
#include "host_result_codes.h"
#include "parameter_record.h"
#include "plugin_globals.h"
#include "record_operations.h"
#include "rect_access.h"

// Creates whichever record is missing and, if that succeeded, locks both
// and gives them their initial contents.
static void CreateAndInitialiseRecords() {
    if (gFilterRecord->parameters == nullptr)
        CreateParametersHandle(int32_t(sizeof(parameterRecord)));
    if (*gDataHandle == 0) CreateDataHandle(kDataHandleSize);
    if (*gResult != noErr) return;
    if (LockHandles(gParams, gData) != noErr) return;
    InitParameters();
    InitData();
}

void DoParameters() { CreateAndInitialiseRecords(); }

// Prepare's estimate: one tile of at most 256 x 256 samples per plane (in
// and out) plus the engine's fixed tables.
static int32_t MemoryEstimate() {
    VRect filter = GetFilterRect();
    uint32_t h = uint32_t(filter.bottom - filter.top);
    uint32_t w = uint32_t(filter.right - filter.left);
    if (h >= 257) h = 256;
    if (w >= 257) w = 256;
    int32_t planes = gFilterRecord->planes + (gFilterRecord->maskData != nullptr ? 1 : 0);
    return int32_t(h) * int32_t(w) * planes * 2 + 464024;
}

void DoPrepare() {
    if (*gDataHandle != 0 && gFilterRecord->parameters != nullptr) {
        if (LockHandles(gParams, gData) != noErr) return;
    } else {
        CreateAndInitialiseRecords();
        if (*gResult != noErr) return;
    }
    gFilterRecord->bufferSpace = 0;
    int32_t estimate = MemoryEstimate();
    if (estimate < gFilterRecord->maxSpace) gFilterRecord->maxSpace = estimate;
}

void DoStart() {
    if (LockHandles(gParams, gData) != noErr) return;
    ReadRegistryParameters();

    const Boolean savedEntireImage = gParams->entireImage;
    const ParameterValues savedValues = gParams->values;

    Boolean show = 0;
    OSErr err = ReadScriptParameters(&show);
    bool proceed = true;
    if ((err == noErr || err == errMissingParameter) && show) {
        // The preview shares each recompute with the workers.
        EnhanceWorkersForRun workers(EnhanceWorkersForRun::kMinimumPixelsForWorkers);
        proceed = DoUI();
    }
    gData->promptForParameters = 0;

    if (proceed) {
        DoFilter();
        return;
    }
    gParams->values = savedValues;
    // The registry must hold exactly what it held before the dialog, so the
    // flag goes back before it is written.
    gParams->entireImage = savedEntireImage;
    WriteRegistryParameters();
    *gResult = userCanceledErr;
}

void DoContinue() {
    const VRect none = {0, 0, 0, 0};
    SetInRect(none);
    SetOutRect(none);
    SetMaskRect(none);
}

void DoFinish() {
    if (LockHandles(gParams, gData) != noErr) return;
    WriteScriptParameters();
    WriteRegistryParameters();
}

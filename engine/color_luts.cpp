// The two colour-space tables: host buffers holding the sRGB decoding curve
// (LUT2, gamma 0..256 in steps of 1/16) and encoding curve (LUT3, linear
// 0..4097/4096 in steps of 1/4096), and their interpolated lookups.
#include "color_luts.h"

#include "../plugin/filter_record.h"
#include "../plugin/host_result_codes.h"
#include "../plugin/plugin_globals.h"
#include "lut_interpolation.h"
#include "srgb_curves.h"

BufferID cspaceBufferID_LUT2 = 0;
BufferID cspaceBufferID_LUT3 = 0;
float* cspacePtrLUT2 = nullptr;
float* cspacePtrLUT3 = nullptr;

void initColorLUTs() {
    cspaceBufferID_LUT2 = 0;
    cspaceBufferID_LUT3 = 0;
    cspacePtrLUT2 = nullptr;
    cspacePtrLUT3 = nullptr;
}

// Releases the buffer behind id/ptr, if any, and marks it absent.
static void releaseTableBuffer(FilterRecord* record, BufferID& id, float*& ptr) {
    if (id == 0) return;
    if (record == nullptr || record->bufferProcs == nullptr) return;
    BufferProcs* procs = record->bufferProcs;
    if (procs->unlockProc != nullptr) procs->unlockProc(id);
    if (procs->freeProc != nullptr) procs->freeProc(id);
    id = 0;
    ptr = nullptr;
}

// Allocates and locks a buffer of the given size. On any failure whatever
// was obtained is handed back and the table stays absent (id 0, null).
static void acquireTableBuffer(FilterRecord* record, int32_t bytes, BufferID& id, float*& ptr) {
    releaseTableBuffer(record, id, ptr);
    id = 0;
    ptr = nullptr;
    if (record == nullptr || record->bufferProcs == nullptr) return;
    BufferProcs* procs = record->bufferProcs;
    if (procs->allocateProc == nullptr || procs->lockProc == nullptr) return;

    BufferID newID = 0;
    if (procs->allocateProc(bytes, &newID) != noErr || newID == 0) return;
    Ptr address = procs->lockProc(newID, true);
    if (address == nullptr) {
        if (procs->freeProc != nullptr) procs->freeProc(newID);
        return;
    }
    id = newID;
    ptr = static_cast<float*>(address);
}

void createBufferLUT2(FilterRecord* record) {
    acquireTableBuffer(record, kLUT2Bytes, cspaceBufferID_LUT2, cspacePtrLUT2);
}

void createBufferLUT3(FilterRecord* record) {
    acquireTableBuffer(record, kLUT3Bytes, cspaceBufferID_LUT3, cspacePtrLUT3);
}

void deleteBufferLUT2(FilterRecord* record) {
    releaseTableBuffer(record, cspaceBufferID_LUT2, cspacePtrLUT2);
}

void deleteBufferLUT3(FilterRecord* record) {
    releaseTableBuffer(record, cspaceBufferID_LUT3, cspacePtrLUT3);
}

bool colorspaceLUTsPresent() {
    return cspaceBufferID_LUT2 != 0 && cspacePtrLUT2 != nullptr &&
           cspaceBufferID_LUT3 != 0 && cspacePtrLUT3 != nullptr;
}

OSErr createColorspaceLUTs() {
    // Tables left from an earlier creation go back to the host first.
    deleteColorspaceLUTs();
    createBufferLUT2(gFilterRecord);
    if (cspacePtrLUT2 != nullptr) createBufferLUT3(gFilterRecord);
    if (!colorspaceLUTsPresent()) {
        deleteColorspaceLUTs();
        return memFullErr;
    }
    updateColorspaceLUTs();
    return noErr;
}

void updateLUT2() {
    if (cspacePtrLUT2 == nullptr) return;
    for (int i = 0; i < kLUT2Entries; ++i) {
        float v = float(i * 0.0625);
        gamToLin(v);
        cspacePtrLUT2[i] = v;
    }
}

void updateLUT3() {
    if (cspacePtrLUT3 == nullptr) return;
    for (int i = 0; i < kLUT3Entries; ++i) {
        float v = float(i * 0.000244140625);
        linToGam(v);
        cspacePtrLUT3[i] = v;
    }
}

void updateColorspaceLUTs() {
    updateLUT2();
    updateLUT3();
}

void deleteColorspaceLUTs() {
    deleteBufferLUT2(gFilterRecord);
    deleteBufferLUT3(gFilterRecord);
}

float gamToLinLUT(float v) { return interpolateGamToLin(cspacePtrLUT2, v); }

float linToGamLUT(float v) { return interpolateLinToGam(cspacePtrLUT3, v); }

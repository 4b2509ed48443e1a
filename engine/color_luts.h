// The tone-ratio table and the two colour-space tables with their
// interpolated lookups.
#pragma once

#include "../plugin/host_types.h"

struct FilterRecord;

constexpr int kToneTableEntries = 257;
constexpr int kLUT2Entries = 4097;
constexpr int kLUT3Entries = 4098;
constexpr int32_t kLUT2Bytes = kLUT2Entries * 4;  // 16388
constexpr int32_t kLUT3Bytes = kLUT3Entries * 4;  // 16392

// Tone value i of the tone-ratio table sits at i / ratioScaleFactor.
constexpr double ratioScaleFactor = 255.0;

extern float sigmoidAndScaleLUT[kToneTableEntries];

extern BufferID cspaceBufferID_LUT2;
extern BufferID cspaceBufferID_LUT3;
extern float* cspacePtrLUT2;
extern float* cspacePtrLUT3;

double dSigmoid(const double& x, const double& k, const double& a);
void gamToLin(float& v);
void linToGam(float& v);

// Rebuilds sigmoidAndScaleLUT from the contrast slope k and the exponent.
void buildToneRatioTable(double k, double exponent);

void initColorLUTs();
// Allocates, locks and fills both tables through the host's buffer
// procedures. Any tables still present are released first. Returns noErr,
// or memFullErr when either buffer could not be had; the tables are then
// absent (both ids 0, both addresses null).
OSErr createColorspaceLUTs();
void createBufferLUT2(FilterRecord* record);
void createBufferLUT3(FilterRecord* record);
void updateColorspaceLUTs();
void updateLUT2();  // fills LUT2 when it exists
void updateLUT3();  // fills LUT3 when it exists
void deleteColorspaceLUTs();
void deleteBufferLUT2(FilterRecord* record);
void deleteBufferLUT3(FilterRecord* record);
bool colorspaceLUTsPresent();

// Interpolated lookups; whatever float comes in, no read leaves the table.
float gamToLinLUT(float v);
float linToGamLUT(float v);

/*
 * Keeps the property suite for the module's life to set the host's watch-cursor suspension;
 * ReleaseSuiteHolders empties it.
 */
#include "property_suite_holder.h"

AutoSuite<PropertyProcs> sPSProperty(kPSPropertySuite, kPSPropertySuiteVersion);

OSErr PISetWatchSuspension(int32_t value) {
    if (sPSProperty.get() == nullptr) sPSProperty.AcquireSuite();
    if (sPSProperty->setPropertyProc == nullptr) return errPlugInHostInsufficient;
    const OSErr result =
        sPSProperty->setPropertyProc(kPhotoshopSignature, propWatchSuspension, 0, value, nullptr);
    // The host's result is narrowed to its low 16 bits.
    return OSErr(int16_t(result));
}

void ReleaseSuiteHolders() { sPSProperty.ReleaseSuite(); }

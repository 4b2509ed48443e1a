// The module's entry point: remembers the host's pointers, runs the
// selector's handler and unlocks the records. No exception ever leaves it.
#include <exception>
#include <new>

#include "host_result_codes.h"
#include "plugin_entry.h"
#include "plugin_globals.h"
#include "plugin_handlers.h"
#include "record_operations.h"

static void RunSelector(int16_t selector) {
    switch (selector) {
        case filterSelectorParameters: DoParameters(); break;
        case filterSelectorPrepare: DoPrepare(); break;
        case filterSelectorStart: DoStart(); break;
        case filterSelectorContinue: DoContinue(); break;
        case filterSelectorFinish: DoFinish(); break;
        default: break;
    }
}

// Stores the code for an exception that reached the entry point, unless a
// handler already stored an error of its own.
static void StoreExceptionResult(OSErr code) {
    if (gResult != nullptr && *gResult == noErr) *gResult = code;
}

void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    gResult = result;
    gDataHandle = data;
    gParams = nullptr;
    gData = nullptr;
    try {
        if (selector == filterSelectorAbout) {
            gFilterRecord = nullptr;
            AboutRecord* about = static_cast<AboutRecord*>(record);
            sSPBasic = about != nullptr ? about->sSPBasic : nullptr;
            DoAbout();
            return;
        }
        gFilterRecord = static_cast<FilterRecord*>(record);
        if (gFilterRecord == nullptr || gResult == nullptr || gDataHandle == nullptr) {
            if (gResult != nullptr) *gResult = filterBadParameters;
            return;
        }
        sSPBasic = gFilterRecord->sSPBasic;
        if (gFilterRecord->bigDocumentData != nullptr)
            gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        RunSelector(selector);
    } catch (const std::bad_alloc&) {
        StoreExceptionResult(memFullErr);
    } catch (...) {
        StoreExceptionResult(filterBadParameters);
    }
    if (selector != filterSelectorAbout && gFilterRecord != nullptr) {
        try {
            UnlockHandles();
        } catch (...) {
            StoreExceptionResult(filterBadParameters);
        }
    }
    gParams = nullptr;
    gData = nullptr;
}

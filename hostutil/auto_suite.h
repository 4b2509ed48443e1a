// A suite holder: acquires one host suite by name and version through the
// basic suite on first use, keeps it for the rest of the plug-in's life
// and releases it when the module is unloaded (its destructor).
#pragma once

#include <cstdint>

#include "../plugin/host_result_codes.h"
#include "../plugin/plugin_globals.h"

template <class SuiteType>
class AutoSuite {
public:
    AutoSuite(const char* suiteName, int32_t suiteVersion)
        : suite(nullptr), version(suiteVersion), name(suiteName), error(0) {}
    ~AutoSuite() { ReleaseSuite(); }
    AutoSuite(const AutoSuite&) = delete;
    AutoSuite& operator=(const AutoSuite&) = delete;

    // Fills the suite pointer, or throws the failure as an unsigned 32-bit
    // code: the host's error (also kept in lastError()), or 'Parm' when
    // there is no basic suite to ask. The holder stays empty on failure.
    void AcquireSuite() {
        if (sSPBasic == nullptr) throw uint32_t(kSuiteHolderNoBasicSuite);
        const void* acquired = nullptr;
        error = sSPBasic->AcquireSuite(name, version, &acquired);
        if (error != 0) {
            suite = nullptr;
            throw uint32_t(error);
        }
        suite = static_cast<const SuiteType*>(acquired);
    }

    // Gives the suite back through the basic suite of the last host call;
    // does nothing while the holder is empty or no basic suite is known.
    void ReleaseSuite() {
        if (suite != nullptr && name != nullptr && sSPBasic != nullptr) {
            sSPBasic->ReleaseSuite(name, version);
            suite = nullptr;
        }
    }

    const SuiteType* get() const { return suite; }
    const SuiteType* operator->() const { return suite; }
    int32_t lastError() const { return error; }

private:
    const SuiteType* suite;
    int32_t version;
    const char* name;
    int32_t error;
};

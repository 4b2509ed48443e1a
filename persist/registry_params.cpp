// The parameters remembered between runs in the host's descriptor
// registry, under the plug-in's own identifier.
#include "registry_params.h"

#include "../plugin/host_result_codes.h"
#include "../plugin/parameter_record.h"
#include "../plugin/plugin_globals.h"
#include "../preview/proxy_data.h"
#include "../resources/plugin_identity.h"

namespace {

// Key i stores gParams->values[i], written as a float and read back in the same order.
const DescriptorKeyID kParameterKeys[kParameterCount] = {
    FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"),
    FourCC("lumC"), FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"),
};
const DescriptorKeyID keyIgnoreSelection = FourCC("ignS");
// The registry entry is stored under the plug-in's unique identifier.
const char* const kRegistryKey = QUILLANTRIX_UNIQUE_ID;

// Acquires one suite. A host that answers success without handing over a
// suite has not got it; that acquisition still counts and is released.
SPErr AcquireOneSuite(const char* name, int32_t version, const void** suite, bool* acquired) {
    *suite = nullptr;
    const SPErr error = sSPBasic->AcquireSuite(name, version, suite);
    *acquired = error == kSPNoError;
    if (error != kSPNoError) {
        *suite = nullptr;
        return error;
    }
    // For example, an error code of 0 with a null suite returns kSPSuiteNotFoundError. acquired is
    // still true, so the destructor releases it.
    return *suite == nullptr ? kSPSuiteNotFoundError : kSPNoError;
}

// The two suites, acquired for one read or write and released on every
// path.
class RegistrySuites {
public:
    // The registry suite is acquired first, and the descriptor suite only if that succeeded. error
    // holds the first failure.
    RegistrySuites() {
        const void* suite = nullptr;
        error = AcquireOneSuite(kPSDescriptorRegistrySuite, kPSDescriptorRegistrySuiteVersion, &suite,
                                &registryAcquired);
        if (error != kSPNoError) return;
        registry = static_cast<PSDescriptorRegistryProcs*>(const_cast<void*>(suite));
        error = AcquireOneSuite(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion, &suite,
                                &descriptorsAcquired);
        if (error == kSPNoError)
            descriptors = static_cast<PSActionDescriptorProcs*>(const_cast<void*>(suite));
    }
    // The descriptor is freed before its suite is released. Each suite is released only if its own
    // acquisition returned success.
    ~RegistrySuites() {
        if (descriptor != nullptr && descriptors != nullptr) descriptors->Free(descriptor);
        if (registryAcquired)
            sSPBasic->ReleaseSuite(kPSDescriptorRegistrySuite, kPSDescriptorRegistrySuiteVersion);
        if (descriptorsAcquired)
            sSPBasic->ReleaseSuite(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion);
    }
    RegistrySuites(const RegistrySuites&) = delete;
    RegistrySuites& operator=(const RegistrySuites&) = delete;

    SPErr error = kSPNoError;
    PSDescriptorRegistryProcs* registry = nullptr;
    PSActionDescriptorProcs* descriptors = nullptr;
    PIActionDescriptor descriptor = nullptr;

private:
    bool registryAcquired = false;
    bool descriptorsAcquired = false;
};

}  // namespace

int32_t ReadRegistryParameters() {
    if (sSPBasic == nullptr) return errPlugInHostInsufficient;
    RegistrySuites suites;
    if (suites.error != kSPNoError) return suites.error;
    SPErr err = suites.registry->Get(kRegistryKey, &suites.descriptor);
    // A Get that succeeds with no descriptor returns success and leaves gParams untouched.
    if (err != kSPNoError || suites.descriptor == nullptr) return err;

    for (int i = 0; i < kParameterCount; ++i) {
        double value = 0.0;
        err = suites.descriptors->GetFloat(suites.descriptor, kParameterKeys[i], &value);
        // The first failing key stops the read. Earlier values are already in gParams and later
        // ones keep their old values.
        if (err != kSPNoError) return err;
        gParams->values.at(i) = value;
    }
    err = proxyReadRegistry(suites.descriptors, suites.descriptor);
    if (err != kSPNoError) return err;
    Boolean flag = 0;
    err = suites.descriptors->GetBoolean(suites.descriptor, keyIgnoreSelection, &flag);
    // The ignore-selection flag is read last. Its error is returned, but every value before it has
    // already been applied.
    if (err == kSPNoError) gParams->entireImage = flag;
    return err;
}

int32_t WriteRegistryParameters() {
    if (sSPBasic == nullptr) return errPlugInHostInsufficient;
    RegistrySuites suites;
    if (suites.error != kSPNoError) return suites.error;
    SPErr err = suites.descriptors->Make(&suites.descriptor);
    if (err != kSPNoError) return err;
    // Only the Make, PutBoolean and Register results reach the caller. PutFloat's results and
    // proxyWriteRegistry's are not checked.
    for (int i = 0; i < kParameterCount; ++i)
        suites.descriptors->PutFloat(suites.descriptor, kParameterKeys[i], gParams->values.at(i));
    proxyWriteRegistry(suites.descriptors, suites.descriptor);
    err = suites.descriptors->PutBoolean(suites.descriptor, keyIgnoreSelection, gParams->entireImage);
    if (err != kSPNoError) return err;
    // Registered as persistent. The descriptor is still freed by ~RegistrySuites after Register
    // returns.
    return suites.registry->Register(kRegistryKey, suites.descriptor, true);
}

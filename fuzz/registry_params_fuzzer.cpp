// The plug-in's reading of its registry entry (ReadRegistryParameters) from
// a host whose basic suite, registry suite and descriptor suite answer
// with results, descriptors and values taken from the fuzzer's bytes.
// Every suite acquired must be released once, the descriptor freed once,
// and nothing written.
#include <cstring>

#include "fuzz_input.h"
#include "persist/registry_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"
#include "resources/plugin_identity.h"

namespace {

// Per-input record of the fake host: the fuzzer's bytes, plus counts of suites acquired and
// released and of descriptors handed out and freed, which the checks after the call compare.
struct HostState {
    FuzzInput* in = nullptr;
    int registryAcquired = 0, registryReleased = 0;
    int descriptorsAcquired = 0, descriptorsReleased = 0;
    int descriptorsGiven = 0, descriptorsFreed = 0;
};
HostState g;

char descriptorStorage;
// The address of a local char serves as the one descriptor token; it is only ever compared, never
// dereferenced.
PIActionDescriptor const kDescriptor = reinterpret_cast<PIActionDescriptor>(&descriptorStorage);

// Bytes below 0xD0 (208 of 256) mean success; the rest pick one of eight codes by their low three
// bits, so 0xD3 gives codes[3], errMissingParameter.
SPErr ResultFrom(uint8_t b) {
    if (b < 0xD0) return kSPNoError;
    const SPErr codes[] = {kSPSuiteNotFoundError, kSPBadParameterError, kSPOutOfMemoryError,
                           errMissingParameter, errPlugInHostInsufficient, -1, 1, INT32_MIN};
    return codes[b & 7];
}

// Descriptor procedures may run only with the token, after Get handed it out, before Free, and
// while the descriptor suite is still held.
void CheckDescriptor(PIActionDescriptor descriptor) {
    FUZZ_CHECK(descriptor == kDescriptor);
    FUZZ_CHECK(g.descriptorsGiven == 1 && g.descriptorsFreed == 0);
    FUZZ_CHECK(g.descriptorsReleased == 0);
}

SPErr Get(const char* key, PIActionDescriptor* descriptor) {
    FUZZ_CHECK(std::strcmp(key, QUILLANTRIX_UNIQUE_ID) == 0);
    // Bit 7 withholds the descriptor, and the other seven bits, shifted up, choose the result. For
    // example 0x68 shifts to 0xD0, giving kSPSuiteNotFoundError together with a descriptor, which
    // must still be freed.
    const uint8_t b = g.in->u8();
    *descriptor = (b & 0x80) ? nullptr : kDescriptor;
    if (*descriptor != nullptr) ++g.descriptorsGiven;
    // A run may get at most one descriptor from the registry.
    FUZZ_CHECK(g.descriptorsGiven <= 1);
    return ResultFrom(uint8_t(b << 1));
}

SPErr GetFloat(PIActionDescriptor descriptor, DescriptorKeyID, double* value) {
    CheckDescriptor(descriptor);
    *value = g.in->f64();
    return ResultFrom(g.in->u8());
}

SPErr GetInteger(PIActionDescriptor descriptor, DescriptorKeyID, int32_t* value) {
    CheckDescriptor(descriptor);
    *value = int32_t(g.in->u32());
    return ResultFrom(g.in->u8());
}

SPErr GetBoolean(PIActionDescriptor descriptor, DescriptorKeyID, Boolean* value) {
    CheckDescriptor(descriptor);
    *value = g.in->u8();
    return ResultFrom(g.in->u8());
}

SPErr Free(PIActionDescriptor descriptor) {
    CheckDescriptor(descriptor);
    // Counted so that the final check can require exactly one Free per descriptor given.
    ++g.descriptorsFreed;
    return kSPNoError;
}

// Reading never makes, writes or registers anything.
SPErr NotWhileReading() {
    FUZZ_CHECK(!"a write procedure was called while reading");
    return kSPNoError;
}
SPErr Register(const char*, PIActionDescriptor, Boolean) { return NotWhileReading(); }
SPErr Erase(const char*) { return NotWhileReading(); }
SPErr Make(PIActionDescriptor*) { return NotWhileReading(); }
SPErr HasKey(PIActionDescriptor, DescriptorKeyID, Boolean*) { return NotWhileReading(); }
SPErr PutFloat(PIActionDescriptor, DescriptorKeyID, double) { return NotWhileReading(); }
SPErr PutInteger(PIActionDescriptor, DescriptorKeyID, int32_t) { return NotWhileReading(); }
SPErr PutBoolean(PIActionDescriptor, DescriptorKeyID, Boolean) { return NotWhileReading(); }

// Aggregate initialisation fills the procedure slots in member order.
PSDescriptorRegistryProcs registryProcs = {Register, Erase, Get};
PSActionDescriptorProcs descriptorProcs = {Make, Free, HasKey, PutFloat, PutInteger, PutBoolean,
                                           GetFloat, GetInteger, GetBoolean};

// One byte decides the answer: bit 0..6 the result, bit 7 a missing suite
// (a null pointer with whatever result).
SPErr Acquire(const char* name, int32_t version, const void** suite) {
    const uint8_t b = g.in->u8();
    const SPErr result = ResultFrom(uint8_t(b << 1));
    const bool isRegistry = std::strcmp(name, kPSDescriptorRegistrySuite) == 0 &&
                            version == kPSDescriptorRegistrySuiteVersion;
    const bool isDescriptors = std::strcmp(name, kPSActionDescriptorSuite) == 0 &&
                               version == kPSActionDescriptorSuiteVersion;
    // Unknown names or versions leave the suite pointer untouched and are not counted.
    if (!isRegistry && !isDescriptors) return kSPSuiteNotFoundError;
    *suite = (b & 0x80) ? nullptr
                        : isRegistry ? static_cast<const void*>(&registryProcs) : &descriptorProcs;
    // The count goes by the result alone. A success with a null suite is still counted and must be
    // released; a suite handed over with an error is not counted.
    if (result == kSPNoError) ++(isRegistry ? g.registryAcquired : g.descriptorsAcquired);
    return result;
}

SPErr Release(const char* name, int32_t version) {
    if (std::strcmp(name, kPSDescriptorRegistrySuite) == 0 && version == kPSDescriptorRegistrySuiteVersion)
        ++g.registryReleased;
    else if (std::strcmp(name, kPSActionDescriptorSuite) == 0 && version == kPSActionDescriptorSuiteVersion)
        ++g.descriptorsReleased;
    else
        FUZZ_CHECK(!"released a suite never offered");
    // At no point may releases run ahead of successful acquisitions.
    FUZZ_CHECK(g.registryReleased <= g.registryAcquired);
    FUZZ_CHECK(g.descriptorsReleased <= g.descriptorsAcquired);
    return kSPNoError;
}

Boolean IsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

SPBasicSuite basicSuite = {Acquire, Release, IsEqual};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // g outlives each input, so the counters are reset here before any procedure runs.
    g = HostState();
    g.in = &in;

    parameterRecord params{};
    params.values = DefaultGUI;
    dataRecord dataRec{};
    FilterRecord record{};
    gFilterRecord = &record;
    gParams = &params;
    gData = &dataRec;
    // One bit leaves the plug-in with no basic suite at all.
    sSPBasic = (in.u8() & 1) ? nullptr : &basicSuite;

    ReadRegistryParameters();

    // Clears the globals so that no pointer to these locals outlives the call.
    gFilterRecord = nullptr;
    gParams = nullptr;
    gData = nullptr;
    sSPBasic = nullptr;

    // Every counted suite released and every descriptor given freed, each exactly once.
    FUZZ_CHECK(g.registryReleased == g.registryAcquired);
    FUZZ_CHECK(g.descriptorsReleased == g.descriptorsAcquired);
    FUZZ_CHECK(g.descriptorsFreed == g.descriptorsGiven);
    return 0;
}

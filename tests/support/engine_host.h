// A minimal host for the engine's tests: a FilterRecord whose buffer
// procedures allocate with new[], keep a ledger of what they did and can be
// told to fail, plus a parameter record installed as gParams.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "plugin/filter_record.h"
#include "plugin/parameter_record.h"

namespace enginetest {

struct BufferLedger {
    int allocations = 0;  // successful allocateProc calls
    int frees = 0;        // freeProc calls on live buffers
    int badFrees = 0;     // freeProc calls on unknown ids
    int locks = 0;
    int unlocks = 0;
    int failAllocationAt = 0;  // fail the n-th allocateProc call (1-based), 0 = never
    int failLockAt = 0;        // fail the n-th lockProc call (1-based), 0 = never
    int allocateCalls = 0;
    int lockCalls = 0;
    std::map<BufferID, std::unique_ptr<char[]>> live;
    BufferID nextID = 1;
    int32_t lastSize = 0;
};

BufferLedger& ledger();

// Installs its own FilterRecord and parameter record as gFilterRecord and
// gParams for the lifetime of the object; releases the colour-space tables
// and restores the previous globals on destruction.
class EngineHost {
public:
    explicit EngineHost(int16_t imageMode = plugInModeRGBColor);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    ParameterValues& values() { return params_.values; }
    void setImageMode(int16_t mode) { record_.imageMode = mode; }
    FilterRecord& record() { return record_; }

    // Sets the parameters and runs the derivation.
    void derive(const ParameterValues& values);

private:
    FilterRecord record_{};
    BufferProcs procs_{};
    parameterRecord params_{};
    FilterRecord* savedRecord_;
    parameterRecord* savedParams_;
};

// Defaults with one value replaced.
ParameterValues defaultsWith(int index, double value);

}  // namespace enginetest

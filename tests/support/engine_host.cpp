/*
 * Implements the test host's buffer procedures as C functions over one shared ledger, plus the
 * EngineHost that installs them. Constructing an EngineHost resets the ledger, points its own
 * FilterRecord at these procedures and makes that record and its parameter record the globals
 * until destruction puts the previous ones back. Each procedure counts its call before deciding,
 * so failAllocationAt and failLockAt pick a call by its 1-based number.
 */
#include "engine_host.h"

#include "engine/color_luts.h"
#include "engine/internal_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"

namespace enginetest {

BufferLedger& ledger() {
    static BufferLedger instance;
    return instance;
}

namespace {

extern "C" OSErr testAllocate(int32_t size, BufferID* bufferID) {
    BufferLedger& l = ledger();
    ++l.allocateCalls;
    // The call is counted even when it fails, so with failAllocationAt = 2 the second call fails
    // and the third succeeds. A zero or negative size also fails and takes no id.
    if (l.failAllocationAt == l.allocateCalls || size <= 0) return memFullErr;
    // Ids start at 1 and are never reused, so passing a freed id to freeProc again counts as a bad
    // free.
    BufferID id = l.nextID++;
    l.live[id] = std::unique_ptr<char[]>(new char[size]);
    l.lastSize = size;
    ++l.allocations;
    *bufferID = id;
    return noErr;
}

extern "C" Ptr testLock(BufferID bufferID, Boolean) {
    BufferLedger& l = ledger();
    ++l.lockCalls;
    // Returns null for the chosen failing call or an unknown id, and counts only locks that
    // succeed.
    if (l.failLockAt == l.lockCalls) return nullptr;
    auto it = l.live.find(bufferID);
    if (it == l.live.end()) return nullptr;
    ++l.locks;
    return it->second.get();
}

// Unlocks are counted without checking the id.
extern "C" void testUnlock(BufferID) { ++ledger().unlocks; }

extern "C" void testFree(BufferID bufferID) {
    BufferLedger& l = ledger();
    if (l.live.erase(bufferID) == 1)
        ++l.frees;
    else
        ++l.badFrees;
}

}  // namespace

EngineHost::EngineHost(int16_t imageMode)
    : savedRecord_(gFilterRecord), savedParams_(gParams) {
    // Resetting here clears counts and failure settings, so a test must set failAllocationAt or
    // failLockAt after constructing the host.
    ledger() = BufferLedger{};
    procs_.bufferProcsVersion = 2;
    procs_.numBufferProcs = 5;
    procs_.allocateProc = testAllocate;
    procs_.lockProc = testLock;
    procs_.unlockProc = testUnlock;
    procs_.freeProc = testFree;
    record_.bufferProcs = &procs_;
    record_.imageMode = imageMode;
    params_.values = DefaultGUI;
    gFilterRecord = &record_;
    gParams = &params_;
    initColorLUTs();
}

EngineHost::~EngineHost() {
    deleteColorspaceLUTs();
    initColorLUTs();
    gFilterRecord = savedRecord_;
    gParams = savedParams_;
}

// calcInternalFilterParams runs while params_ is installed as gParams by the constructor.
void EngineHost::derive(const ParameterValues& values) {
    params_.values = values;
    calcInternalFilterParams();
}

ParameterValues defaultsWith(int index, double value) {
    ParameterValues v = DefaultGUI;
    v.at(index) = value;
    return v;
}

}  // namespace enginetest

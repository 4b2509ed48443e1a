// The host's handle procedures. Every handle is accounted for: a dispose of
// an unknown or already disposed handle, an unlock without a lock, and
// handles still alive at the end are reported.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "suites/accounting.h"
#include "suites/fault_injection.h"
#include "plugin/filter_record.h"

namespace qhost {

class HandleSuite {
public:
    HandleSuite(Accounting& accounting, FaultInjector& faults);
    ~HandleSuite();
    HandleSuite(const HandleSuite&) = delete;
    HandleSuite& operator=(const HandleSuite&) = delete;

    // The table handed to the plug-in; valid while this object lives and
    // is the active suite (see Activate).
    HandleProcs* procs() { return &procs_; }

    // Makes this object the one the C callbacks reach. Returns the
    // previously active suite so a scope can restore it.
    HandleSuite* Activate();
    static void Restore(HandleSuite* previous);

    // Host-side access, used by the host itself (descriptor handles).
    Handle Create(const std::vector<uint8_t>& contents);
    const std::vector<uint8_t>* Contents(Handle h) const;
    void Dispose(Handle h);
    bool Alive(Handle h) const;
    int32_t LockCount(Handle h) const;
    size_t LiveCount() const { return handles_.size(); }
    // How many times the plug-in called any of the handle procedures.
    int ProcCalls() const { return procCalls_; }

    // Reports (and clears) locks still held when a plug-in call returned.
    void ReportLockedAfterCall(const std::string& call);

    // Reports every handle still alive except the ones listed (the host's
    // own, kept on purpose).
    void ReportLeaks(const std::vector<Handle>& kept);

private:
    struct Block {
        std::vector<uint8_t> bytes;
        int32_t locks = 0;
    };
    Block* find(Handle h);
    const Block* find(Handle h) const;

    static Handle NewProc(int32_t size);
    static void DisposeProc(Handle h);
    static int32_t GetSizeProc(Handle h);
    static Ptr LockProc(Handle h, Boolean moveHigh);
    static void UnlockProc(Handle h);

    Accounting& accounting_;
    FaultInjector& faults_;
    HandleProcs procs_;
    uintptr_t nextId_ = 0x1000;
    std::map<uintptr_t, Block> handles_;
    std::vector<uintptr_t> disposed_;
    int procCalls_ = 0;
};

}  // namespace qhost

// The host's buffer procedures, with the same accounting as handles:
// frees of unknown or freed ids, unlock without lock, buffers freed while
// locked and buffers never freed are reported.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "suites/accounting.h"
#include "suites/fault_injection.h"
#include "plugin/filter_record.h"

namespace qhost {

class BufferSuite {
public:
    BufferSuite(Accounting& accounting, FaultInjector& faults);
    ~BufferSuite();
    BufferSuite(const BufferSuite&) = delete;
    BufferSuite& operator=(const BufferSuite&) = delete;

    BufferProcs* procs() { return &procs_; }
    BufferSuite* Activate();
    static void Restore(BufferSuite* previous);

    size_t LiveCount() const { return buffers_.size(); }
    int64_t BytesInUse() const;
    int64_t PeakBytes() const { return peakBytes_; }
    // Reports every buffer still allocated.
    void ReportLeaks();

private:
    struct Block {
        std::vector<uint8_t> bytes;
        int32_t locks = 0;
    };

    static OSErr AllocateProc(int32_t size, BufferID* id);
    static Ptr LockProc(BufferID id, Boolean moveHigh);
    static void UnlockProc(BufferID id);
    static void FreeProc(BufferID id);
    static int32_t SpaceProc();

    Accounting& accounting_;
    FaultInjector& faults_;
    BufferProcs procs_;
    BufferID nextId_ = 1;
    std::map<BufferID, Block> buffers_;
    std::vector<BufferID> freed_;
    int64_t bytesInUse_ = 0;
    int64_t peakBytes_ = 0;
};

}  // namespace qhost

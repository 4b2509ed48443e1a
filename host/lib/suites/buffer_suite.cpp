/*
 * Backs the plug-in's buffer procedure table with host memory. The static C callbacks reach
 * whichever BufferSuite was last made active through a file-level pointer, so Activate must run
 * before the plug-in calls and Restore after. Each buffer is a zero-filled byte vector under an id
 * that only grows, which lets a free of a released id be told apart from a free of an id never
 * issued. Misuse is reported to the shared Accounting, and the FaultInjector can make the Nth
 * allocation or lock fail.
 */
#include "suites/buffer_suite.h"

#include <algorithm>

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
BufferSuite* gActiveBuffers = nullptr;
// SpaceProc answers this fixed 256 MiB however much is allocated.
constexpr int32_t kAdvertisedSpace = 256 * 1024 * 1024;

std::string Describe(BufferID id) { return "buffer " + std::to_string(id); }
}  // namespace

BufferSuite::BufferSuite(Accounting& accounting, FaultInjector& faults)
    : accounting_(accounting), faults_(faults) {
    procs_.bufferProcsVersion = 2;
    procs_.numBufferProcs = 5;
    procs_.allocateProc = &AllocateProc;
    procs_.lockProc = &LockProc;
    procs_.unlockProc = &UnlockProc;
    procs_.freeProc = &FreeProc;
    procs_.spaceProc = &SpaceProc;
}

BufferSuite::~BufferSuite() {
    // Clears the active pointer only when it is this object, so callbacks arriving after
    // destruction see null rather than a destroyed suite.
    if (gActiveBuffers == this) gActiveBuffers = nullptr;
}

BufferSuite* BufferSuite::Activate() {
    BufferSuite* previous = gActiveBuffers;
    gActiveBuffers = this;
    return previous;
}

void BufferSuite::Restore(BufferSuite* previous) { gActiveBuffers = previous; }

int64_t BufferSuite::BytesInUse() const { return bytesInUse_; }

void BufferSuite::ReportLeaks() {
    for (const auto& entry : buffers_)
        accounting_.report("leaked " + Describe(entry.first) + " of " +
                           std::to_string(entry.second.bytes.size()) + " bytes");
}

OSErr BufferSuite::AllocateProc(int32_t size, BufferID* id) {
    BufferSuite* self = gActiveBuffers;
    if (id == nullptr) return filterBadParameters;
    *id = 0;
    if (self == nullptr || size < 0) return memFullErr;
    if (self->faults_.shouldFail(FaultKind::Allocation)) return memFullErr;
    // Ids start at 1 and are only incremented, so 0 is never issued and a freed id is never handed
    // out again.
    BufferID newId = self->nextId_++;
    self->buffers_[newId].bytes.assign(size_t(size), 0);
    self->bytesInUse_ += size;
    self->peakBytes_ = std::max(self->peakBytes_, self->bytesInUse_);
    *id = newId;
    return noErr;
}

Ptr BufferSuite::LockProc(BufferID id, Boolean) {
    BufferSuite* self = gActiveBuffers;
    if (self == nullptr) return nullptr;
    auto it = self->buffers_.find(id);
    if (it == self->buffers_.end()) {
        self->accounting_.report("lock of unknown " + Describe(id));
        return nullptr;
    }
    if (self->faults_.shouldFail(FaultKind::Lock)) return nullptr;
    ++it->second.locks;
    return it->second.bytes.data();
}

void BufferSuite::UnlockProc(BufferID id) {
    BufferSuite* self = gActiveBuffers;
    if (self == nullptr) return;
    auto it = self->buffers_.find(id);
    if (it == self->buffers_.end()) {
        self->accounting_.report("unlock of unknown " + Describe(id));
        return;
    }
    if (it->second.locks == 0) {
        self->accounting_.report("unlock of unlocked " + Describe(id));
        return;
    }
    --it->second.locks;
}

void BufferSuite::FreeProc(BufferID id) {
    BufferSuite* self = gActiveBuffers;
    if (self == nullptr) return;
    auto it = self->buffers_.find(id);
    if (it == self->buffers_.end()) {
        bool twice = std::find(self->freed_.begin(), self->freed_.end(), id) != self->freed_.end();
        self->accounting_.report((twice ? "double free of " : "free of unknown ") + Describe(id));
        return;
    }
    // Freeing a locked buffer is reported but still completes.
    if (it->second.locks > 0) self->accounting_.report("free of locked " + Describe(id));
    self->bytesInUse_ -= int64_t(it->second.bytes.size());
    self->buffers_.erase(it);
    self->freed_.push_back(id);
}

int32_t BufferSuite::SpaceProc() { return kAdvertisedSpace; }

}  // namespace qhost

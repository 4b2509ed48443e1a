/*
 * Simulates the host's handle manager: handles are not pointers but ids cast to Handle, each
 * mapped to a byte vector and a lock count. The static procedures in the table given to the
 * plug-in reach whichever HandleSuite was last activated, so Activate must bracket plug-in calls,
 * while host code uses Create, Contents and Dispose directly on the same map. Misuse is reported
 * through Accounting instead of failing, and the FaultInjector can make the Nth allocation or lock
 * fail. End-of-call and end-of-run checks report locks and handles left behind.
 */
#include "suites/handle_suite.h"

#include <algorithm>
#include <sstream>

namespace qhost {

namespace {
HandleSuite* gActiveHandles = nullptr;

std::string Describe(Handle h) {
    std::ostringstream s;
    // The id is printed, so a message names the same value the plug-in holds.
    s << "handle 0x" << std::hex << reinterpret_cast<uintptr_t>(h);
    return s.str();
}
}  // namespace

HandleSuite::HandleSuite(Accounting& accounting, FaultInjector& faults)
    : accounting_(accounting), faults_(faults) {
    procs_.handleProcsVersion = 1;
    procs_.numHandleProcs = 5;
    procs_.newProc = &NewProc;
    procs_.disposeProc = &DisposeProc;
    procs_.getSizeProc = &GetSizeProc;
    procs_.lockProc = &LockProc;
    procs_.unlockProc = &UnlockProc;
}

HandleSuite::~HandleSuite() {
    if (gActiveHandles == this) gActiveHandles = nullptr;
}

HandleSuite* HandleSuite::Activate() {
    HandleSuite* previous = gActiveHandles;
    gActiveHandles = this;
    return previous;
}

void HandleSuite::Restore(HandleSuite* previous) { gActiveHandles = previous; }

HandleSuite::Block* HandleSuite::find(Handle h) {
    auto it = handles_.find(reinterpret_cast<uintptr_t>(h));
    return it == handles_.end() ? nullptr : &it->second;
}

const HandleSuite::Block* HandleSuite::find(Handle h) const {
    auto it = handles_.find(reinterpret_cast<uintptr_t>(h));
    return it == handles_.end() ? nullptr : &it->second;
}

Handle HandleSuite::Create(const std::vector<uint8_t>& contents) {
    // Ids start at 0x1000 and advance by 0x10, giving 0x1000, 0x1010, 0x1020; they only grow, so a
    // disposed id is never handed out again.
    uintptr_t id = nextId_;
    nextId_ += 0x10;
    handles_[id].bytes = contents;
    return reinterpret_cast<Handle>(id);
}

const std::vector<uint8_t>* HandleSuite::Contents(Handle h) const {
    const Block* b = find(h);
    return b ? &b->bytes : nullptr;
}

bool HandleSuite::Alive(Handle h) const { return find(h) != nullptr; }

int32_t HandleSuite::LockCount(Handle h) const {
    const Block* b = find(h);
    return b ? b->locks : 0;
}

void HandleSuite::Dispose(Handle h) {
    uintptr_t id = reinterpret_cast<uintptr_t>(h);
    auto it = handles_.find(id);
    if (it == handles_.end()) {
        // Disposed ids are kept so that a second dispose is reported as a double dispose rather
        // than as an unknown handle.
        bool twice = std::find(disposed_.begin(), disposed_.end(), id) != disposed_.end();
        accounting_.report((twice ? "double dispose of " : "dispose of unknown ") + Describe(h));
        return;
    }
    if (it->second.locks > 0) accounting_.report("dispose of locked " + Describe(h));
    handles_.erase(it);
    disposed_.push_back(id);
}

void HandleSuite::ReportLockedAfterCall(const std::string& call) {
    for (auto& entry : handles_) {
        if (entry.second.locks == 0) continue;
        accounting_.report(Describe(reinterpret_cast<Handle>(entry.first)) +
                           " left locked after " + call);
        // Resetting the count means each leftover lock is reported once, not again after the next
        // call.
        entry.second.locks = 0;
    }
}

void HandleSuite::ReportLeaks(const std::vector<Handle>& kept) {
    for (const auto& entry : handles_) {
        Handle h = reinterpret_cast<Handle>(entry.first);
        if (std::find(kept.begin(), kept.end(), h) != kept.end()) continue;
        accounting_.report("leaked " + Describe(h) + " of " +
                           std::to_string(entry.second.bytes.size()) + " bytes");
    }
}

Handle HandleSuite::NewProc(int32_t size) {
    HandleSuite* self = gActiveHandles;
    // Negative sizes fail before the call is counted or a fault event is consumed.
    if (self == nullptr || size < 0) return nullptr;
    ++self->procCalls_;
    // The fault check comes after counting, so a failed allocation still counts as a plug-in call.
    if (self->faults_.shouldFail(FaultKind::Allocation)) return nullptr;
    return self->Create(std::vector<uint8_t>(size_t(size), 0));
}

void HandleSuite::DisposeProc(Handle h) {
    // The dispose is counted as a plug-in call; Dispose then does the bookkeeping it shares with
    // host-side disposal.
    if (gActiveHandles != nullptr) ++gActiveHandles->procCalls_;
    if (gActiveHandles != nullptr) gActiveHandles->Dispose(h);
}

int32_t HandleSuite::GetSizeProc(Handle h) {
    HandleSuite* self = gActiveHandles;
    if (self == nullptr) return 0;
    ++self->procCalls_;
    Block* b = self->find(h);
    if (b == nullptr) {
        self->accounting_.report("size of unknown " + Describe(h));
        return 0;
    }
    return int32_t(b->bytes.size());
}

Ptr HandleSuite::LockProc(Handle h, Boolean) {
    HandleSuite* self = gActiveHandles;
    if (self == nullptr) return nullptr;
    ++self->procCalls_;
    Block* b = self->find(h);
    if (b == nullptr) {
        self->accounting_.report("lock of unknown " + Describe(h));
        return nullptr;
    }
    if (self->faults_.shouldFail(FaultKind::Lock)) return nullptr;
    ++b->locks;
    // A zero-size handle has no data pointer, so the address of its lock count is returned to give
    // a non-null result.
    return b->bytes.empty() ? static_cast<Ptr>(&b->locks) : b->bytes.data();
}

void HandleSuite::UnlockProc(Handle h) {
    HandleSuite* self = gActiveHandles;
    if (self == nullptr) return;
    ++self->procCalls_;
    Block* b = self->find(h);
    if (b == nullptr) {
        self->accounting_.report("unlock of unknown " + Describe(h));
        return;
    }
    // Unlocking an unlocked handle is harmless, as on the platforms' own
    // handle managers: the plug-in unlocks its records after every call,
    // also after calls that never locked them.
    if (b->locks > 0) --b->locks;
}

}  // namespace qhost

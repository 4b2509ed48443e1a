// Making the Nth host allocation, lock, advanceState or suite acquisition
// fail, so that tests can walk every failure path of the plug-in.
#pragma once

#include <cstdint>

namespace qhost {

enum class FaultKind { Allocation, Lock, AdvanceState, SuiteAcquisition };

class FaultInjector {
public:
    // Fail the nth event of this kind (1-based); 0 disables.
    void failNth(FaultKind kind, int n) { target_[index(kind)] = n; }
    void clear() {
        for (int i = 0; i < kKinds; ++i) target_[i] = count_[i] = 0;
    }
    // Counts one event and says whether it must fail.
    bool shouldFail(FaultKind kind) {
        int i = index(kind);
        ++count_[i];
        return target_[i] != 0 && count_[i] == target_[i];
    }
    int count(FaultKind kind) const { return count_[index(kind)]; }

    // The code a failing advanceState returns.
    int16_t advanceStateError = -108;

private:
    static constexpr int kKinds = 4;
    static int index(FaultKind k) { return static_cast<int>(k); }
    int target_[kKinds] = {};
    int count_[kKinds] = {};
};

}  // namespace qhost

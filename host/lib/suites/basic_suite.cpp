/*
 * Serves the basic suite's acquire, release and compare procedures from a static table that
 * reaches the host through one active pointer, set by Activate and put back by Restore. The host
 * registers suite tables by name and version with Provide. Acquiring a suite hands back its table
 * and counts it, and releasing counts down. ReportUnreleased turns each nonzero count into an
 * accounting problem, and the fault injector can make an otherwise valid acquisition fail.
 */
#include "suites/basic_suite.h"

#include <cstring>

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
BasicSuite* gActiveBasic = nullptr;
}

BasicSuite::BasicSuite(Accounting& accounting, FaultInjector& faults)
    : accounting_(accounting), faults_(faults) {
    suite_.AcquireSuite = &AcquireSuiteProc;
    suite_.ReleaseSuite = &ReleaseSuiteProc;
    suite_.IsEqual = &IsEqualProc;
}

BasicSuite::~BasicSuite() {
    if (gActiveBasic == this) gActiveBasic = nullptr;
}

BasicSuite* BasicSuite::Activate() {
    BasicSuite* previous = gActiveBasic;
    gActiveBasic = this;
    return previous;
}

void BasicSuite::Restore(BasicSuite* previous) { gActiveBasic = previous; }

// A null table withdraws that name and version, but counts already outstanding for it are kept.
void BasicSuite::Provide(const std::string& name, int32_t version, const void* table) {
    if (table == nullptr)
        provided_.erase({name, version});
    else
        provided_[{name, version}] = table;
}

int BasicSuite::Outstanding(const std::string& name, int32_t version) const {
    auto it = outstanding_.find({name, version});
    return it == outstanding_.end() ? 0 : it->second;
}

int BasicSuite::TotalOutstanding() const {
    int total = 0;
    for (const auto& entry : outstanding_) total += entry.second;
    return total;
}

void BasicSuite::ReportUnreleased() {
    for (const auto& entry : outstanding_) {
        // Entries stay in the map at zero once acquires and releases balance, so they are skipped
        // here.
        if (entry.second == 0) continue;
        accounting_.report("suite \"" + entry.first.first + "\" version " +
                           std::to_string(entry.first.second) + " acquired " +
                           std::to_string(entry.second) + " more time(s) than released");
    }
}

SPErr BasicSuite::AcquireSuiteProc(const char* name, int32_t version, const void** suite) {
    BasicSuite* self = gActiveBasic;
    // Both pointers are checked before *suite is written. Every failure after this leaves *suite
    // null rather than stale.
    if (suite == nullptr || name == nullptr) return kSPBadParameterError;
    *suite = nullptr;
    if (self == nullptr) return kSPSuiteNotFoundError;
    auto it = self->provided_.find({name, version});
    if (it == self->provided_.end()) return kSPSuiteNotFoundError;
    // The fault is checked after the lookup, so only provided suites can be made to fail, and a
    // failed acquisition is not counted.
    if (self->faults_.shouldFail(FaultKind::SuiteAcquisition)) return kSPOutOfMemoryError;
    ++self->outstanding_[{name, version}];
    *suite = it->second;
    return kSPNoError;
}

SPErr BasicSuite::ReleaseSuiteProc(const char* name, int32_t version) {
    BasicSuite* self = gActiveBasic;
    if (self == nullptr || name == nullptr) return kSPBadParameterError;
    auto it = self->outstanding_.find({name, version});
    // Releasing a suite that was never acquired, or was already fully released, is reported and
    // refused, so a count never drops below zero.
    if (it == self->outstanding_.end() || it->second == 0) {
        self->accounting_.report(std::string("release of suite \"") + name + "\" version " +
                                 std::to_string(version) + " that was not acquired");
        return kSPBadParameterError;
    }
    --it->second;
    return kSPNoError;
}

Boolean BasicSuite::IsEqualProc(const char* a, const char* b) {
    // A null on either side compares unequal, even when both are null.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace qhost

// The host's basic suite: AcquireSuite and ReleaseSuite by name and version
// over the suites the host provides. Acquisitions still held when the
// plug-in is unloaded are reported.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "suites/accounting.h"
#include "suites/fault_injection.h"
#include "plugin/host_suites.h"

namespace qhost {

class BasicSuite {
public:
    BasicSuite(Accounting& accounting, FaultInjector& faults);
    ~BasicSuite();
    BasicSuite(const BasicSuite&) = delete;
    BasicSuite& operator=(const BasicSuite&) = delete;

    SPBasicSuite* suite() { return &suite_; }
    BasicSuite* Activate();
    static void Restore(BasicSuite* previous);

    // Offers a suite table under a name and version; null withdraws it.
    void Provide(const std::string& name, int32_t version, const void* table);
    int Outstanding(const std::string& name, int32_t version) const;
    int TotalOutstanding() const;
    // Reports every acquisition not yet released.
    void ReportUnreleased();

private:
    using Key = std::pair<std::string, int32_t>;

    static SPErr AcquireSuiteProc(const char* name, int32_t version, const void** suite);
    static SPErr ReleaseSuiteProc(const char* name, int32_t version);
    static Boolean IsEqualProc(const char* a, const char* b);

    Accounting& accounting_;
    FaultInjector& faults_;
    SPBasicSuite suite_;
    std::map<Key, const void*> provided_;
    std::map<Key, int> outstanding_;
};

}  // namespace qhost

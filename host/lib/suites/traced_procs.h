// Tables of host procedures that log every call, with its arguments and
// result, before and after forwarding it to the host's own procedures.
// The host hands these to the plug-in when its trace is on.
#pragma once

#include "plugin/descriptor_procs.h"
#include "plugin/filter_record.h"
#include "plugin/host_suites.h"
#include "suites/trace.h"

namespace qhost {

struct HostProcTables {
    HandleProcs* handles = nullptr;
    BufferProcs* buffers = nullptr;
    SPBasicSuite* basic = nullptr;
    ReadDescriptorProcs* read = nullptr;
    WriteDescriptorProcs* write = nullptr;
    PSActionDescriptorProcs* actions = nullptr;
    PSDescriptorRegistryProcs* registry = nullptr;
};

class TracedProcs {
public:
    TracedProcs(const Trace& trace, const HostProcTables& real);
    ~TracedProcs();
    TracedProcs(const TracedProcs&) = delete;
    TracedProcs& operator=(const TracedProcs&) = delete;

    // The logging tables, one for each real one.
    const HostProcTables& tables() { return traced_; }
    TracedProcs* Activate();
    static void Restore(TracedProcs* previous);

private:
    friend struct TracedCalls;
    const Trace& trace_;
    HostProcTables real_;
    HostProcTables traced_;
    HandleProcs handles_{};
    BufferProcs buffers_{};
    SPBasicSuite basic_{};
    ReadDescriptorProcs read_{};
    WriteDescriptorProcs write_{};
    PSActionDescriptorProcs actions_{};
    PSDescriptorRegistryProcs registry_{};
};

}  // namespace qhost

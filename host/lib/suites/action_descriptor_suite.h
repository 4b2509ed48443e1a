// The action descriptor suite (version 2): descriptors made, filled, read
// and freed by the plug-in through the basic suite.
#pragma once

#include <map>
#include <memory>

#include "suites/accounting.h"
#include "scripting/descriptor.h"
#include "plugin/host_suites.h"

namespace qhost {

class ActionDescriptorSuite {
public:
    explicit ActionDescriptorSuite(Accounting& accounting);
    ~ActionDescriptorSuite();
    ActionDescriptorSuite(const ActionDescriptorSuite&) = delete;
    ActionDescriptorSuite& operator=(const ActionDescriptorSuite&) = delete;

    PSActionDescriptorProcs* procs() { return &procs_; }
    ActionDescriptorSuite* Activate();
    static void Restore(ActionDescriptorSuite* previous);

    // Host-side access: a descriptor the host hands out (for Get), and the
    // contents of one the plug-in hands in (for Register).
    PIActionDescriptor Adopt(const Descriptor& d);
    const Descriptor* Find(PIActionDescriptor d) const;
    size_t LiveCount() const { return descriptors_.size(); }
    void ReportLeaks();

private:
    static SPErr Make(PIActionDescriptor* d);
    static SPErr Free(PIActionDescriptor d);
    static SPErr HasKey(PIActionDescriptor d, DescriptorKeyID key, Boolean* has);
    static SPErr PutFloat(PIActionDescriptor d, DescriptorKeyID key, double v);
    static SPErr PutInteger(PIActionDescriptor d, DescriptorKeyID key, int32_t v);
    static SPErr PutBoolean(PIActionDescriptor d, DescriptorKeyID key, Boolean v);
    static SPErr GetFloat(PIActionDescriptor d, DescriptorKeyID key, double* v);
    static SPErr GetInteger(PIActionDescriptor d, DescriptorKeyID key, int32_t* v);
    static SPErr GetBoolean(PIActionDescriptor d, DescriptorKeyID key, Boolean* v);

    Descriptor* lookup(PIActionDescriptor d);
    static SPErr get(PIActionDescriptor d, DescriptorKeyID key, DescriptorItem::Type type,
                     const DescriptorItem** item);

    Accounting& accounting_;
    PSActionDescriptorProcs procs_{};
    uintptr_t nextId_ = 0x7000;
    std::map<uintptr_t, std::unique_ptr<Descriptor>> descriptors_;
};

// Errors of descriptor gets.
constexpr SPErr kDescriptorKeyMissing = -1715;
constexpr SPErr kDescriptorWrongType = -1703;

}  // namespace qhost

// The descriptor registry suite (version 1): entries kept by key, copied
// in on Register and handed out as fresh descriptors on Get. Persistent
// entries are what a registry file stores.
#pragma once

#include <map>
#include <string>

#include "suites/action_descriptor_suite.h"
#include "scripting/descriptor.h"
#include "scripting/registry_entry.h"
#include "plugin/host_suites.h"

namespace qhost {

class RegistrySuite {
public:
    explicit RegistrySuite(ActionDescriptorSuite& descriptors);
    ~RegistrySuite();
    RegistrySuite(const RegistrySuite&) = delete;
    RegistrySuite& operator=(const RegistrySuite&) = delete;

    PSDescriptorRegistryProcs* procs() { return &procs_; }
    RegistrySuite* Activate();
    static void Restore(RegistrySuite* previous);

    std::map<std::string, RegistryEntry>& entries() { return entries_; }

private:
    static SPErr Register(const char* key, PIActionDescriptor d, Boolean persistent);
    static SPErr Erase(const char* key);
    static SPErr Get(const char* key, PIActionDescriptor* d);

    ActionDescriptorSuite& descriptors_;
    PSDescriptorRegistryProcs procs_{};
    std::map<std::string, RegistryEntry> entries_;
};

}  // namespace qhost

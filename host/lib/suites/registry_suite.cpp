/*
 * Stores descriptors by string key for the plug-in. The static callbacks reach the last activated
 * RegistrySuite and resolve descriptor references through the shared ActionDescriptorSuite.
 * Register stores the descriptor found there, replacing any entry under the same key.
 */
#include "suites/registry_suite.h"

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
RegistrySuite* gActiveRegistry = nullptr;
}

RegistrySuite::RegistrySuite(ActionDescriptorSuite& descriptors) : descriptors_(descriptors) {
    procs_.Register = &Register;
    procs_.Erase = &Erase;
    procs_.Get = &Get;
}

RegistrySuite::~RegistrySuite() {
    if (gActiveRegistry == this) gActiveRegistry = nullptr;
}

RegistrySuite* RegistrySuite::Activate() {
    RegistrySuite* previous = gActiveRegistry;
    gActiveRegistry = this;
    return previous;
}

void RegistrySuite::Restore(RegistrySuite* previous) { gActiveRegistry = previous; }

SPErr RegistrySuite::Register(const char* key, PIActionDescriptor d, Boolean persistent) {
    RegistrySuite* self = gActiveRegistry;
    if (self == nullptr || key == nullptr) return kSPBadParameterError;
    const Descriptor* desc = self->descriptors_.Find(d);
    // A descriptor reference that the descriptor suite does not know is rejected.
    if (desc == nullptr) return kSPBadParameterError;
    self->entries_[key] = RegistryEntry{*desc, persistent != 0};
    return kSPNoError;
}

SPErr RegistrySuite::Erase(const char* key) {
    RegistrySuite* self = gActiveRegistry;
    if (self == nullptr || key == nullptr) return kSPBadParameterError;
    // Erasing a key that is absent still succeeds.
    self->entries_.erase(key);
    return kSPNoError;
}

SPErr RegistrySuite::Get(const char* key, PIActionDescriptor* d) {
    RegistrySuite* self = gActiveRegistry;
    if (self == nullptr || key == nullptr || d == nullptr) return kSPBadParameterError;
    auto it = self->entries_.find(key);
    *d = it == self->entries_.end() ? nullptr : self->descriptors_.Adopt(it->second.descriptor);
    return kSPNoError;
}

}  // namespace qhost

/*
 * Keeps host properties in a map keyed by signature, key and index, filled only by the plug-in's
 * set calls. Static callbacks reach the last activated PropertySuite, and with none active both
 * answer errPlugInHostInsufficient.
 */
#include "suites/property_suite.h"

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
PropertySuite* gActiveProperties = nullptr;
}

PropertySuite::PropertySuite() {
    procs_.propertyProcsVersion = 1;
    procs_.numPropertyProcs = 2;
    procs_.getPropertyProc = &GetPropertyProc;
    procs_.setPropertyProc = &SetPropertyProc;
}

PropertySuite::~PropertySuite() {
    if (gActiveProperties == this) gActiveProperties = nullptr;
}

PropertySuite* PropertySuite::Activate() {
    PropertySuite* previous = gActiveProperties;
    gActiveProperties = this;
    return previous;
}

void PropertySuite::Restore(PropertySuite* previous) { gActiveProperties = previous; }

void PropertySuite::clear() {
    // Drops both the log and the values, so later gets answer kPropertyUndefined.
    setCalls_.clear();
    values_.clear();
}

OSErr PropertySuite::GetPropertyProc(OSType signature, OSType key, int32_t index,
                                     intptr_t* simpleProperty, Handle* complexProperty) {
    PropertySuite* self = gActiveProperties;
    if (self == nullptr) return errPlugInHostInsufficient;
    // The complex result is always cleared, since only simple values are stored.
    if (complexProperty != nullptr) *complexProperty = nullptr;
    auto it = self->values_.find(Key{signature, key, index});
    if (it == self->values_.end()) return kPropertyUndefined;
    if (simpleProperty != nullptr) *simpleProperty = it->second;
    return noErr;
}

OSErr PropertySuite::SetPropertyProc(OSType signature, OSType key, int32_t index,
                                     intptr_t simpleProperty, Handle complexProperty) {
    PropertySuite* self = gActiveProperties;
    if (self == nullptr) return errPlugInHostInsufficient;
    // Every call is logged, duplicates included, while the map keeps only the latest value; the
    // complex handle is logged but not stored.
    self->setCalls_.push_back(PropertySetCall{signature, key, index, simpleProperty, complexProperty});
    self->values_[Key{signature, key, index}] = simpleProperty;
    return noErr;
}

}  // namespace qhost

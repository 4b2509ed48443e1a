/*
 * Gives plug-ins a table of static descriptor procedures that reach the host through one
 * process-wide active pointer, set by Activate and put back by Restore. The suite owns its
 * descriptors in a map keyed by id. The handle a plug-in sees is that id cast to a pointer, not an
 * address. Every procedure looks the handle up first, so a freed or made-up handle is reported to
 * the accounting and refused. Whatever is still in the map when ReportLeaks runs counts as leaked.
 */
#include "suites/action_descriptor_suite.h"

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
// The suite the static procedures act on. While it is null, every procedure returns
// kSPBadParameterError.
ActionDescriptorSuite* gActiveActions = nullptr;
}

ActionDescriptorSuite::ActionDescriptorSuite(Accounting& accounting) : accounting_(accounting) {
    procs_.Make = &Make;
    procs_.Free = &Free;
    procs_.HasKey = &HasKey;
    procs_.PutFloat = &PutFloat;
    procs_.PutInteger = &PutInteger;
    procs_.PutBoolean = &PutBoolean;
    procs_.GetFloat = &GetFloat;
    procs_.GetInteger = &GetInteger;
    procs_.GetBoolean = &GetBoolean;
}

ActionDescriptorSuite::~ActionDescriptorSuite() {
    // Clearing only when this suite is the active one keeps a destroyed suite from being reached,
    // and leaves any other active suite in place.
    if (gActiveActions == this) gActiveActions = nullptr;
}

ActionDescriptorSuite* ActionDescriptorSuite::Activate() {
    // Returning the previous suite lets the caller pass it to Restore, so activations can nest.
    ActionDescriptorSuite* previous = gActiveActions;
    gActiveActions = this;
    return previous;
}

void ActionDescriptorSuite::Restore(ActionDescriptorSuite* previous) { gActiveActions = previous; }

PIActionDescriptor ActionDescriptorSuite::Adopt(const Descriptor& d) {
    // Ids start at 0x7000 and step by 0x10, giving 0x7000, 0x7010, 0x7020. They are never reused
    // within one suite, so a handle kept after Free stays unknown and never names a newer
    // descriptor.
    uintptr_t id = nextId_;
    nextId_ += 0x10;
    // The map owns its own copy of d.
    descriptors_[id] = std::make_unique<Descriptor>(d);
    return reinterpret_cast<PIActionDescriptor>(id);
}

const Descriptor* ActionDescriptorSuite::Find(PIActionDescriptor d) const {
    // Unlike lookup, an unknown handle yields null without any report to the accounting.
    auto it = descriptors_.find(reinterpret_cast<uintptr_t>(d));
    return it == descriptors_.end() ? nullptr : it->second.get();
}

void ActionDescriptorSuite::ReportLeaks() {
    if (!descriptors_.empty())
        accounting_.report(std::to_string(descriptors_.size()) + " action descriptor(s) never freed");
    // Clearing after the report means a second call does not report the same descriptors again.
    descriptors_.clear();
}

Descriptor* ActionDescriptorSuite::lookup(PIActionDescriptor d) {
    auto it = descriptors_.find(reinterpret_cast<uintptr_t>(d));
    // Each call with an unknown handle is reported separately, so repeated misuse shows up each
    // time.
    if (it == descriptors_.end()) {
        accounting_.report("unknown action descriptor");
        return nullptr;
    }
    return it->second.get();
}

SPErr ActionDescriptorSuite::Make(PIActionDescriptor* d) {
    // A null out-pointer is refused before anything is made. The new empty descriptor goes to
    // whichever suite is active, because every suite's table points at these same static
    // procedures.
    if (gActiveActions == nullptr || d == nullptr) return kSPBadParameterError;
    *d = gActiveActions->Adopt(Descriptor{});
    return kSPNoError;
}

SPErr ActionDescriptorSuite::Free(PIActionDescriptor d) {
    ActionDescriptorSuite* self = gActiveActions;
    // lookup both checks and reports, so a second Free of the same handle is refused and counted
    // as an unknown descriptor.
    if (self == nullptr || self->lookup(d) == nullptr) return kSPBadParameterError;
    self->descriptors_.erase(reinterpret_cast<uintptr_t>(d));
    return kSPNoError;
}

SPErr ActionDescriptorSuite::HasKey(PIActionDescriptor d, DescriptorKeyID key, Boolean* has) {
    Descriptor* desc = gActiveActions ? gActiveActions->lookup(d) : nullptr;
    if (desc == nullptr || has == nullptr) return kSPBadParameterError;
    *has = desc->find(key) != nullptr;
    return kSPNoError;
}

SPErr ActionDescriptorSuite::PutFloat(PIActionDescriptor d, DescriptorKeyID key, double v) {
    Descriptor* desc = gActiveActions ? gActiveActions->lookup(d) : nullptr;
    if (desc == nullptr) return kSPBadParameterError;
    desc->put(DescriptorItem::Float(key, v));
    return kSPNoError;
}

SPErr ActionDescriptorSuite::PutInteger(PIActionDescriptor d, DescriptorKeyID key, int32_t v) {
    Descriptor* desc = gActiveActions ? gActiveActions->lookup(d) : nullptr;
    if (desc == nullptr) return kSPBadParameterError;
    desc->put(DescriptorItem::Integer(key, v));
    return kSPNoError;
}

SPErr ActionDescriptorSuite::PutBoolean(PIActionDescriptor d, DescriptorKeyID key, Boolean v) {
    Descriptor* desc = gActiveActions ? gActiveActions->lookup(d) : nullptr;
    if (desc == nullptr) return kSPBadParameterError;
    // Any nonzero Boolean from the plug-in is stored as true.
    desc->put(DescriptorItem::Boolean(key, v != 0));
    return kSPNoError;
}

SPErr ActionDescriptorSuite::get(PIActionDescriptor d, DescriptorKeyID key,
                                 DescriptorItem::Type type, const DescriptorItem** item) {
    Descriptor* desc = gActiveActions ? gActiveActions->lookup(d) : nullptr;
    if (desc == nullptr) return kSPBadParameterError;
    const DescriptorItem* found = desc->find(key);
    // A missing key and a wrong type give distinct codes. *item is written only on success.
    if (found == nullptr) return kDescriptorKeyMissing;
    if (found->type != type) return kDescriptorWrongType;
    *item = found;
    return kSPNoError;
}

SPErr ActionDescriptorSuite::GetFloat(PIActionDescriptor d, DescriptorKeyID key, double* v) {
    const DescriptorItem* item = nullptr;
    SPErr err = get(d, key, DescriptorItem::Type::Float, &item);
    // A null v is allowed: the call then only checks that a Float is stored under the key.
    if (err == kSPNoError && v) *v = item->floatValue;
    return err;
}

SPErr ActionDescriptorSuite::GetInteger(PIActionDescriptor d, DescriptorKeyID key, int32_t* v) {
    const DescriptorItem* item = nullptr;
    SPErr err = get(d, key, DescriptorItem::Type::Integer, &item);
    if (err == kSPNoError && v) *v = item->integerValue;
    return err;
}

SPErr ActionDescriptorSuite::GetBoolean(PIActionDescriptor d, DescriptorKeyID key, Boolean* v) {
    const DescriptorItem* item = nullptr;
    SPErr err = get(d, key, DescriptorItem::Type::Boolean, &item);
    // Stored booleans come back as exactly 1 or 0.
    if (err == kSPNoError && v) *v = item->booleanValue ? 1 : 0;
    return err;
}

}  // namespace qhost

/*
 * Implements descriptor reading and writing for the plug-in on top of HandleSuite. A descriptor is
 * serialized into a host handle, and reads and writes work on tokens that are counter values cast
 * to opaque pointers, each owning a parsed or growing Descriptor. Static callbacks reach the last
 * activated ScriptingProcs, so Activate must bracket plug-in calls. A read goes OpenRead, then
 * GetKey to step to the next item, then a typed get for that item, then CloseRead, which checks
 * that every expected key was fetched. A write goes OpenWrite, then puts, then CloseWrite, which
 * produces a new handle.
 */
#include "suites/scripting_procs.h"

#include <algorithm>

#include "codes/four_cc_text.h"
#include "plugin/host_result_codes.h"

namespace qhost {

namespace {
ScriptingProcs* gActiveScripting = nullptr;

// Maps an item's stored type to the type code that GetKey reports.
DescType TypeCode(DescriptorItem::Type t) {
    switch (t) {
        case DescriptorItem::Type::Float: return typeFloat;
        case DescriptorItem::Type::Integer: return typeInteger;
        case DescriptorItem::Type::Boolean: return typeBoolean;
    }
    return 0;
}
}  // namespace

ScriptingProcs::ScriptingProcs(Accounting& accounting, HandleSuite& handles)
    : accounting_(accounting), handles_(handles) {
    read_.readDescriptorProcsVersion = 0;
    read_.numReadDescriptorProcs = 6;
    read_.openReadDescriptorProc = &OpenRead;
    read_.closeReadDescriptorProc = &CloseRead;
    read_.getKeyProc = &GetKey;
    read_.getIntegerProc = &GetInteger;
    read_.getFloatProc = &GetFloat;
    read_.getBooleanProc = &GetBoolean;
    write_.writeDescriptorProcsVersion = 0;
    write_.numWriteDescriptorProcs = 5;
    write_.openWriteDescriptorProc = &OpenWrite;
    write_.closeWriteDescriptorProc = &CloseWrite;
    write_.putIntegerProc = &PutInteger;
    write_.putFloatProc = &PutFloat;
    write_.putBooleanProc = &PutBoolean;
}

ScriptingProcs::~ScriptingProcs() {
    if (gActiveScripting == this) gActiveScripting = nullptr;
}

ScriptingProcs* ScriptingProcs::Activate() {
    ScriptingProcs* previous = gActiveScripting;
    gActiveScripting = this;
    return previous;
}

void ScriptingProcs::Restore(ScriptingProcs* previous) { gActiveScripting = previous; }

// The handle is created through HandleSuite, so it is counted and leak-checked like any other
// handle.
Handle ScriptingProcs::MakeHandle(const Descriptor& d) { return handles_.Create(SerializeDescriptor(d)); }

std::optional<Descriptor> ScriptingProcs::Read(Handle h) const {
    const std::vector<uint8_t>* bytes = handles_.Contents(h);
    // An unknown or disposed handle yields no descriptor; otherwise the deserializer's own result
    // is returned.
    if (bytes == nullptr) return std::nullopt;
    return DeserializeDescriptor(*bytes);
}

void ScriptingProcs::ReportOpenTokens() {
    if (!readTokens_.empty())
        accounting_.report(std::to_string(readTokens_.size()) + " descriptor read(s) never closed");
    if (!writeTokens_.empty())
        accounting_.report(std::to_string(writeTokens_.size()) + " descriptor write(s) never closed");
    // Dropping the tokens after reporting means a second report does not repeat them.
    readTokens_.clear();
    writeTokens_.clear();
}

ScriptingProcs::ReadToken* ScriptingProcs::readToken(PIReadDescriptor token) {
    auto it = readTokens_.find(reinterpret_cast<uintptr_t>(token));
    if (it == readTokens_.end()) {
        // Unknown tokens are reported here, so every callback that takes a read token gets the
        // same check.
        accounting_.report("unknown descriptor read token");
        return nullptr;
    }
    return it->second.get();
}

Descriptor* ScriptingProcs::writeToken(PIWriteDescriptor token) {
    auto it = writeTokens_.find(reinterpret_cast<uintptr_t>(token));
    if (it == writeTokens_.end()) {
        accounting_.report("unknown descriptor write token");
        return nullptr;
    }
    return it->second.get();
}

PIReadDescriptor ScriptingProcs::OpenRead(PIDescriptorHandle h, DescriptorKeyIDArray keys) {
    ScriptingProcs* self = gActiveScripting;
    if (self == nullptr) return nullptr;
    std::optional<Descriptor> d = self->Read(h);
    if (!d) {
        self->accounting_.report("descriptor opened from a handle that holds none");
        return nullptr;
    }
    auto token = std::make_unique<ReadToken>();
    token->descriptor = *d;
    // The expected keys are a zero-terminated list, read up to 1024 entries; a null list expects
    // nothing.
    for (int i = 0; keys != nullptr && keys[i] != 0 && i < 1024; ++i) token->expected.push_back(keys[i]);
    // Read and write tokens share one counter starting at 0x100, so within this object no two
    // tokens of either kind have the same value.
    uintptr_t id = self->nextToken_++;
    self->readTokens_[id] = std::move(token);
    return reinterpret_cast<PIReadDescriptor>(id);
}

OSErr ScriptingProcs::CloseRead(PIReadDescriptor token) {
    ScriptingProcs* self = gActiveScripting;
    if (self == nullptr) return filterBadParameters;
    ReadToken* t = self->readToken(token);
    if (t == nullptr) return filterBadParameters;
    // A key counts as read only after a get of the matching type succeeded. For example, with {A,
    // B} expected and only A fetched, the close answers errMissingParameter.
    bool missing = std::any_of(t->expected.begin(), t->expected.end(),
                               [t](uint32_t k) { return t->read.count(k) == 0; });
    // The token is released whether or not keys are missing.
    self->readTokens_.erase(reinterpret_cast<uintptr_t>(token));
    return missing ? errMissingParameter : noErr;
}

Boolean ScriptingProcs::GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                               int32_t* flags) {
    ScriptingProcs* self = gActiveScripting;
    ReadToken* t = self ? self->readToken(token) : nullptr;
    // Past the last item, or for an unknown token, the answer is 0 and nothing is written to the
    // outputs.
    if (t == nullptr || t->next >= t->descriptor.items.size()) return 0;
    // The item becomes the current one for the next typed get; the index only advances, so each
    // item is visited once per token.
    t->current = &t->descriptor.items[t->next++];
    if (key) *key = t->current->key;
    if (type) *type = TypeCode(t->current->type);
    if (flags) *flags = 0;
    return 1;
}

OSErr ScriptingProcs::get(PIReadDescriptor token, DescriptorItem::Type type,
                          const DescriptorItem** item) {
    ReadToken* t = readToken(token);
    if (t == nullptr) return filterBadParameters;
    // A get before any GetKey has no current item.
    if (t->current == nullptr) return errMissingParameter;
    // A type mismatch leaves the key unread, so it still counts as missing at close.
    if (t->current->type != type) return errWrongDescriptorType;
    t->read.insert(t->current->key);
    *item = t->current;
    return noErr;
}

OSErr ScriptingProcs::GetInteger(PIReadDescriptor token, int32_t* value) {
    ScriptingProcs* self = gActiveScripting;
    const DescriptorItem* item = nullptr;
    OSErr err = self ? self->get(token, DescriptorItem::Type::Integer, &item) : filterBadParameters;
    // The value is written only on success; with a null output pointer the key is still marked
    // read.
    if (err == noErr && value) *value = item->integerValue;
    return err;
}

OSErr ScriptingProcs::GetFloat(PIReadDescriptor token, double* value) {
    ScriptingProcs* self = gActiveScripting;
    const DescriptorItem* item = nullptr;
    OSErr err = self ? self->get(token, DescriptorItem::Type::Float, &item) : filterBadParameters;
    if (err == noErr && value) *value = item->floatValue;
    return err;
}

OSErr ScriptingProcs::GetBoolean(PIReadDescriptor token, Boolean* value) {
    ScriptingProcs* self = gActiveScripting;
    const DescriptorItem* item = nullptr;
    OSErr err = self ? self->get(token, DescriptorItem::Type::Boolean, &item) : filterBadParameters;
    if (err == noErr && value) *value = item->booleanValue ? 1 : 0;
    return err;
}

PIWriteDescriptor ScriptingProcs::OpenWrite() {
    ScriptingProcs* self = gActiveScripting;
    if (self == nullptr) return nullptr;
    uintptr_t id = self->nextToken_++;
    self->writeTokens_[id] = std::make_unique<Descriptor>();
    return reinterpret_cast<PIWriteDescriptor>(id);
}

OSErr ScriptingProcs::CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* h) {
    ScriptingProcs* self = gActiveScripting;
    Descriptor* d = self ? self->writeToken(token) : nullptr;
    if (d == nullptr) return filterBadParameters;
    // With a null output the descriptor is discarded and no handle is created.
    if (h) *h = self->MakeHandle(*d);
    self->writeTokens_.erase(reinterpret_cast<uintptr_t>(token));
    return noErr;
}

OSErr ScriptingProcs::PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
    ScriptingProcs* self = gActiveScripting;
    Descriptor* d = self ? self->writeToken(token) : nullptr;
    if (d == nullptr) return filterBadParameters;
    d->put(DescriptorItem::Integer(key, value));
    return noErr;
}

OSErr ScriptingProcs::PutFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value) {
    ScriptingProcs* self = gActiveScripting;
    Descriptor* d = self ? self->writeToken(token) : nullptr;
    // Floats come by pointer, so a null value pointer is rejected.
    if (d == nullptr || value == nullptr) return filterBadParameters;
    d->put(DescriptorItem::Float(key, *value));
    return noErr;
}

OSErr ScriptingProcs::PutBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value) {
    ScriptingProcs* self = gActiveScripting;
    Descriptor* d = self ? self->writeToken(token) : nullptr;
    if (d == nullptr) return filterBadParameters;
    d->put(DescriptorItem::Boolean(key, value != 0));
    return noErr;
}

}  // namespace qhost

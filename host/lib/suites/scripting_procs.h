// The host's descriptor reading and writing procedures, over descriptors
// kept in host handles. Reading walks the items in order; closing a read
// answers errMissingParameter when an expected key was not read, as image
// editors do; a get of the wrong type answers an error.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "suites/accounting.h"
#include "scripting/descriptor.h"
#include "suites/handle_suite.h"
#include "plugin/descriptor_procs.h"

namespace qhost {

// Answer to a get of the wrong type.
constexpr OSErr errWrongDescriptorType = -1703;

class ScriptingProcs {
public:
    ScriptingProcs(Accounting& accounting, HandleSuite& handles);
    ~ScriptingProcs();
    ScriptingProcs(const ScriptingProcs&) = delete;
    ScriptingProcs& operator=(const ScriptingProcs&) = delete;

    ReadDescriptorProcs* readProcs() { return &read_; }
    WriteDescriptorProcs* writeProcs() { return &write_; }
    ScriptingProcs* Activate();
    static void Restore(ScriptingProcs* previous);

    // A new host handle holding the descriptor, for the block's descriptor.
    Handle MakeHandle(const Descriptor& d);
    // The descriptor a handle holds (empty when it holds none).
    std::optional<Descriptor> Read(Handle h) const;
    // Reports tokens opened and never closed.
    void ReportOpenTokens();

private:
    struct ReadToken {
        Descriptor descriptor;
        size_t next = 0;
        const DescriptorItem* current = nullptr;
        std::vector<uint32_t> expected;
        std::set<uint32_t> read;
    };

    static PIReadDescriptor OpenRead(PIDescriptorHandle h, DescriptorKeyIDArray keys);
    static OSErr CloseRead(PIReadDescriptor token);
    static Boolean GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags);
    static OSErr GetInteger(PIReadDescriptor token, int32_t* value);
    static OSErr GetFloat(PIReadDescriptor token, double* value);
    static OSErr GetBoolean(PIReadDescriptor token, Boolean* value);
    static PIWriteDescriptor OpenWrite();
    static OSErr CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* h);
    static OSErr PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value);
    static OSErr PutFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
    static OSErr PutBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);

    ReadToken* readToken(PIReadDescriptor token);
    Descriptor* writeToken(PIWriteDescriptor token);
    OSErr get(PIReadDescriptor token, DescriptorItem::Type type, const DescriptorItem** item);

    Accounting& accounting_;
    HandleSuite& handles_;
    ReadDescriptorProcs read_{};
    WriteDescriptorProcs write_{};
    uintptr_t nextToken_ = 0x100;
    std::map<uintptr_t, std::unique_ptr<ReadToken>> readTokens_;
    std::map<uintptr_t, std::unique_ptr<Descriptor>> writeTokens_;
};

}  // namespace qhost

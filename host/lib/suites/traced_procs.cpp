/*
 * Wraps the host's procedure tables in copies whose entries log each call and forward it to the
 * host's own procedure. The constructor copies or fills each table present in HostProcTables,
 * points the chosen entries at static functions of TracedCalls, and tables() hands the logging set
 * out. Those functions receive no context, so they reach their TracedProcs through one global
 * pointer: Activate must be in effect before any logged call, and Restore puts back what Activate
 * returned. Most functions run the real procedure first and then write one line through the Trace.
 * Dispose, unlock and free write their line before forwarding, and IsEqual forwards without
 * writing a line.
 */
#include "suites/traced_procs.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "codes/four_cc_text.h"

namespace qhost {

namespace {
// The object whose tables the logging functions forward to. Activate sets it, Restore puts it
// back, and the destructor clears it only while it still names the object being destroyed.
TracedProcs* gActiveTraced = nullptr;

std::string Hex(const void* p) {
    char buf[32];
    // Pointer text as snprintf's %p writes it, in a 32-byte buffer.
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

std::string Number(double v) {
    char buf[40];
    // %.17g gives enough significant digits for a double to read back to the same value; for
    // example 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A null C string prints as the bare word null rather than in quotes.
std::string Quoted(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
}  // namespace

// The logging procedures; each forwards to the real table of the active
// TracedProcs and logs one line.
struct TracedCalls {
    // Reaches the active object through gActiveTraced, so every function here needs an Activate in
    // effect.
    static TracedProcs& self() { return *gActiveTraced; }
    static void log(const std::string& line) { self().trace_.log(line); }

    // Handles.
    static Handle NewHandle(int32_t size) {
        // Logged after the real call so the line can show the new handle.
        Handle h = self().real_.handles->newProc(size);
        log("handle new(" + std::to_string(size) + ") -> " + Hex(h));
        return h;
    }
    static void DisposeHandle(Handle h) {
        // Calls that return nothing log before forwarding. The same holds for unlock, buffer
        // unlock and free below.
        log("handle dispose(" + Hex(h) + ")");
        self().real_.handles->disposeProc(h);
    }
    static int32_t HandleSize(Handle h) {
        int32_t size = self().real_.handles->getSizeProc(h);
        log("handle size(" + Hex(h) + ") -> " + std::to_string(size));
        return size;
    }
    static Ptr LockHandle(Handle h, Boolean moveHigh) {
        Ptr p = self().real_.handles->lockProc(h, moveHigh);
        // Boolean arguments print as 0 or 1 through the int cast.
        log("handle lock(" + Hex(h) + ", moveHigh " + std::to_string(int(moveHigh)) + ") -> " + Hex(p));
        return p;
    }
    static void UnlockHandle(Handle h) {
        log("handle unlock(" + Hex(h) + ")");
        self().real_.handles->unlockProc(h);
    }

    // Buffers.
    static OSErr AllocateBuffer(int32_t size, BufferID* id) {
        // The id is read back only when the pointer is non-null, and a null pointer prints as id
        // 0.
        OSErr err = self().real_.buffers->allocateProc(size, id);
        log("buffer allocate(" + std::to_string(size) + ") -> " + std::to_string(err) + ", id " +
            std::to_string(id ? *id : 0));
        return err;
    }
    static Ptr LockBuffer(BufferID id, Boolean moveHigh) {
        Ptr p = self().real_.buffers->lockProc(id, moveHigh);
        log("buffer lock(" + std::to_string(id) + ") -> " + Hex(p));
        return p;
    }
    static void UnlockBuffer(BufferID id) {
        log("buffer unlock(" + std::to_string(id) + ")");
        self().real_.buffers->unlockProc(id);
    }
    static void FreeBuffer(BufferID id) {
        log("buffer free(" + std::to_string(id) + ")");
        self().real_.buffers->freeProc(id);
    }
    static int32_t BufferSpace() {
        int32_t space = self().real_.buffers->spaceProc();
        log("buffer space() -> " + std::to_string(space));
        return space;
    }

    // Basic suite: the registry and action descriptor suites come back as
    // their logging tables.
    static SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
        SPErr err = self().real_.basic->AcquireSuite(name, version, suite);
        // On success, a returned pointer equal to the real registry or action descriptor table is
        // swapped for its logging table. Calls the plug-in makes through suites acquired this way
        // are then logged too. Any other suite is handed back unchanged, and its calls are not
        // logged.
        if (err == 0 && suite && *suite == self().real_.registry) *suite = self().traced_.registry;
        if (err == 0 && suite && *suite == self().real_.actions) *suite = self().traced_.actions;
        log("basic AcquireSuite(" + Quoted(name) + ", " + std::to_string(version) + ") -> " +
            std::to_string(err));
        return err;
    }
    static SPErr ReleaseSuite(const char* name, int32_t version) {
        SPErr err = self().real_.basic->ReleaseSuite(name, version);
        log("basic ReleaseSuite(" + Quoted(name) + ", " + std::to_string(version) + ") -> " +
            std::to_string(err));
        return err;
    }
    // Forwarded without a log line.
    static Boolean IsEqual(const char* a, const char* b) { return self().real_.basic->IsEqual(a, b); }

    // Descriptor reading and writing.
    static PIReadDescriptor OpenRead(PIDescriptorHandle h, DescriptorKeyIDArray keys) {
        PIReadDescriptor t = self().real_.read->openReadDescriptorProc(h, keys);
        std::string expected;
        // The key list ends at its first zero entry, and at most 64 keys are printed. Each key
        // appears in its FourCCText form, with a space between keys.
        for (int i = 0; keys && keys[i] != 0 && i < 64; ++i) expected += (i ? " " : "") + FourCCText(keys[i]);
        log("descriptor openRead(" + Hex(h) + ", expects " + expected + ") -> " + Hex(t));
        return t;
    }
    static OSErr CloseRead(PIReadDescriptor t) {
        OSErr err = self().real_.read->closeReadDescriptorProc(t);
        log("descriptor closeRead(" + Hex(t) + ") -> " + std::to_string(err));
        return err;
    }
    static Boolean GetKey(PIReadDescriptor t, DescriptorKeyID* key, DescType* type, int32_t* flags) {
        Boolean more = self().real_.read->getKeyProc(t, key, type, flags);
        // A false result logs none. Key and type print only while more keys remain, and a null
        // out-pointer prints as code 0.
        log(more ? "descriptor getKey -> " + FourCCText(key ? *key : 0) + " " + FourCCText(type ? *type : 0)
                 : std::string("descriptor getKey -> none"));
        return more;
    }
    static OSErr GetInteger(PIReadDescriptor t, int32_t* v) {
        OSErr err = self().real_.read->getIntegerProc(t, v);
        // The value is appended only on success with a non-null out-pointer. The float and Boolean
        // readers below follow the same rule.
        log("descriptor getInteger -> " + std::to_string(err) + (err == 0 && v ? ", " + std::to_string(*v) : ""));
        return err;
    }
    static OSErr GetFloat(PIReadDescriptor t, double* v) {
        OSErr err = self().real_.read->getFloatProc(t, v);
        log("descriptor getFloat -> " + std::to_string(err) + (err == 0 && v ? ", " + Number(*v) : ""));
        return err;
    }
    static OSErr GetBoolean(PIReadDescriptor t, Boolean* v) {
        OSErr err = self().real_.read->getBooleanProc(t, v);
        log("descriptor getBoolean -> " + std::to_string(err) + (err == 0 && v ? ", " + std::to_string(int(*v)) : ""));
        return err;
    }
    static PIWriteDescriptor OpenWrite() {
        PIWriteDescriptor t = self().real_.write->openWriteDescriptorProc();
        log("descriptor openWrite() -> " + Hex(t));
        return t;
    }
    static OSErr CloseWrite(PIWriteDescriptor t, PIDescriptorHandle* h) {
        OSErr err = self().real_.write->closeWriteDescriptorProc(t, h);
        // The handle is read back only when h is non-null; otherwise it prints as a null pointer.
        log("descriptor closeWrite(" + Hex(t) + ") -> " + std::to_string(err) + ", " + Hex(h ? *h : nullptr));
        return err;
    }
    static OSErr PutInteger(PIWriteDescriptor t, DescriptorKeyID key, int32_t v) {
        OSErr err = self().real_.write->putIntegerProc(t, key, v);
        log("descriptor putInteger(" + FourCCText(key) + ", " + std::to_string(v) + ") -> " + std::to_string(err));
        return err;
    }
    static OSErr PutFloat(PIWriteDescriptor t, DescriptorKeyID key, const double* v) {
        OSErr err = self().real_.write->putFloatProc(t, key, v);
        // This procedure takes the value by pointer, so a null pointer prints as null.
        log("descriptor putFloat(" + FourCCText(key) + ", " + (v ? Number(*v) : "null") + ") -> " +
            std::to_string(err));
        return err;
    }
    static OSErr PutBoolean(PIWriteDescriptor t, DescriptorKeyID key, Boolean v) {
        OSErr err = self().real_.write->putBooleanProc(t, key, v);
        log("descriptor putBoolean(" + FourCCText(key) + ", " + std::to_string(int(v)) + ") -> " + std::to_string(err));
        return err;
    }

    // Action descriptors.
    static SPErr Make(PIActionDescriptor* d) {
        SPErr err = self().real_.actions->Make(d);
        // Logs the new descriptor, or a null pointer when d itself is null.
        log("action Make -> " + std::to_string(err) + ", " + Hex(d ? *d : nullptr));
        return err;
    }
    static SPErr Free(PIActionDescriptor d) {
        SPErr err = self().real_.actions->Free(d);
        log("action Free(" + Hex(d) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr HasKey(PIActionDescriptor d, DescriptorKeyID key, Boolean* has) {
        SPErr err = self().real_.actions->HasKey(d, key, has);
        // Only the error code is logged; the has flag is not printed.
        log("action HasKey(" + FourCCText(key) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr PutFloatA(PIActionDescriptor d, DescriptorKeyID key, double v) {
        // The A suffix keeps these apart from the write-descriptor procedures of the same name in
        // this struct. The real call is the action suite's PutFloat, GetInteger and so on.
        SPErr err = self().real_.actions->PutFloat(d, key, v);
        log("action PutFloat(" + FourCCText(key) + ", " + Number(v) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr PutIntegerA(PIActionDescriptor d, DescriptorKeyID key, int32_t v) {
        SPErr err = self().real_.actions->PutInteger(d, key, v);
        log("action PutInteger(" + FourCCText(key) + ", " + std::to_string(v) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr PutBooleanA(PIActionDescriptor d, DescriptorKeyID key, Boolean v) {
        SPErr err = self().real_.actions->PutBoolean(d, key, v);
        log("action PutBoolean(" + FourCCText(key) + ", " + std::to_string(int(v)) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr GetFloatA(PIActionDescriptor d, DescriptorKeyID key, double* v) {
        SPErr err = self().real_.actions->GetFloat(d, key, v);
        log("action GetFloat(" + FourCCText(key) + ") -> " + std::to_string(err) +
            (err == 0 && v ? ", " + Number(*v) : ""));
        return err;
    }
    static SPErr GetIntegerA(PIActionDescriptor d, DescriptorKeyID key, int32_t* v) {
        SPErr err = self().real_.actions->GetInteger(d, key, v);
        log("action GetInteger(" + FourCCText(key) + ") -> " + std::to_string(err) +
            (err == 0 && v ? ", " + std::to_string(*v) : ""));
        return err;
    }
    static SPErr GetBooleanA(PIActionDescriptor d, DescriptorKeyID key, Boolean* v) {
        SPErr err = self().real_.actions->GetBoolean(d, key, v);
        log("action GetBoolean(" + FourCCText(key) + ") -> " + std::to_string(err) +
            (err == 0 && v ? ", " + std::to_string(int(*v)) : ""));
        return err;
    }

    // Descriptor registry.
    static SPErr Register(const char* key, PIActionDescriptor d, Boolean persistent) {
        // The persistent flag prints as 0 or 1.
        SPErr err = self().real_.registry->Register(key, d, persistent);
        log("registry Register(" + Quoted(key) + ", " + Hex(d) + ", persistent " +
            std::to_string(int(persistent)) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr Erase(const char* key) {
        SPErr err = self().real_.registry->Erase(key);
        log("registry Erase(" + Quoted(key) + ") -> " + std::to_string(err));
        return err;
    }
    static SPErr Get(const char* key, PIActionDescriptor* d) {
        SPErr err = self().real_.registry->Get(key, d);
        log("registry Get(" + Quoted(key) + ") -> " + std::to_string(err) + ", " + Hex(d ? *d : nullptr));
        return err;
    }
};

TracedProcs::TracedProcs(const Trace& trace, const HostProcTables& real) : trace_(trace), real_(real) {
    if (real.handles) {
        // Copying the whole real table first leaves every entry not overridden below pointing at
        // the host's own procedure, so those calls are not logged.
        handles_ = *real.handles;
        handles_.newProc = &TracedCalls::NewHandle;
        handles_.disposeProc = &TracedCalls::DisposeHandle;
        handles_.getSizeProc = &TracedCalls::HandleSize;
        handles_.lockProc = &TracedCalls::LockHandle;
        handles_.unlockProc = &TracedCalls::UnlockHandle;
        // traced_ gets a pointer only for tables the host supplied. A null real table therefore
        // stays null in tables().
        traced_.handles = &handles_;
    }
    if (real.buffers) {
        buffers_ = *real.buffers;
        buffers_.allocateProc = &TracedCalls::AllocateBuffer;
        buffers_.lockProc = &TracedCalls::LockBuffer;
        buffers_.unlockProc = &TracedCalls::UnlockBuffer;
        buffers_.freeProc = &TracedCalls::FreeBuffer;
        buffers_.spaceProc = &TracedCalls::BufferSpace;
        traced_.buffers = &buffers_;
    }
    if (real.basic) {
        // The basic, action and registry tables are not copied from the real ones. They start
        // value-initialized, and only the entries set here are filled.
        basic_.AcquireSuite = &TracedCalls::AcquireSuite;
        basic_.ReleaseSuite = &TracedCalls::ReleaseSuite;
        basic_.IsEqual = &TracedCalls::IsEqual;
        traced_.basic = &basic_;
    }
    if (real.read) {
        read_ = *real.read;
        read_.openReadDescriptorProc = &TracedCalls::OpenRead;
        read_.closeReadDescriptorProc = &TracedCalls::CloseRead;
        read_.getKeyProc = &TracedCalls::GetKey;
        read_.getIntegerProc = &TracedCalls::GetInteger;
        read_.getFloatProc = &TracedCalls::GetFloat;
        read_.getBooleanProc = &TracedCalls::GetBoolean;
        traced_.read = &read_;
    }
    if (real.write) {
        write_ = *real.write;
        write_.openWriteDescriptorProc = &TracedCalls::OpenWrite;
        write_.closeWriteDescriptorProc = &TracedCalls::CloseWrite;
        write_.putIntegerProc = &TracedCalls::PutInteger;
        write_.putFloatProc = &TracedCalls::PutFloat;
        write_.putBooleanProc = &TracedCalls::PutBoolean;
        traced_.write = &write_;
    }
    if (real.actions) {
        actions_.Make = &TracedCalls::Make;
        actions_.Free = &TracedCalls::Free;
        actions_.HasKey = &TracedCalls::HasKey;
        actions_.PutFloat = &TracedCalls::PutFloatA;
        actions_.PutInteger = &TracedCalls::PutIntegerA;
        actions_.PutBoolean = &TracedCalls::PutBooleanA;
        actions_.GetFloat = &TracedCalls::GetFloatA;
        actions_.GetInteger = &TracedCalls::GetIntegerA;
        actions_.GetBoolean = &TracedCalls::GetBooleanA;
        traced_.actions = &actions_;
    }
    if (real.registry) {
        registry_.Register = &TracedCalls::Register;
        registry_.Erase = &TracedCalls::Erase;
        registry_.Get = &TracedCalls::Get;
        traced_.registry = &registry_;
    }
}

TracedProcs::~TracedProcs() {
    // The check keeps the destruction of an inactive object from clearing another object's
    // activation.
    if (gActiveTraced == this) gActiveTraced = nullptr;
}

TracedProcs* TracedProcs::Activate() {
    // Returns the previously active object so nested scopes can hand it to Restore. For example,
    // with A active, B.Activate() returns A, and Restore(A) makes A active again.
    TracedProcs* previous = gActiveTraced;
    gActiveTraced = this;
    return previous;
}

// Static, so it can also restore a null previous value.
void TracedProcs::Restore(TracedProcs* previous) { gActiveTraced = previous; }

}  // namespace qhost

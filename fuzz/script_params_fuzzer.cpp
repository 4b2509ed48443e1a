// The plug-in's reading of a scripting descriptor (ReadScriptParameters)
// from a host whose descriptor procedures deliver keys, types, values and
// results taken from the fuzzer's bytes, in any order and number, with
// some procedures or blocks missing. The descriptor must be opened and
// closed once, disposed of once, and only the host's own tokens used.
#include "fuzz_input.h"
#include "persist/script_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

// Known keys plus a trailing 0, so a zero key can also be delivered; kKeyCount is 19.
const DescriptorKeyID kKeys[] = {
    FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"), FourCC("lumC"),
    FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe"), FourCC("ignS"), FourCC("Zoom"),
    FourCC("Zmoh"), FourCC("Zmov"), FourCC("Zmfh"), FourCC("Zmfv"), FourCC("Zmww"),
    FourCC("Zmwh"), FourCC("Zmpw"), FourCC("Zmph"), 0,
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
// Three types have getters here; TEXT and Objc have none, so the reader must skip them.
const DescType kTypes[] = {typeFloat, typeInteger, typeBoolean, FourCC("TEXT"), FourCC("Objc")};

// Per-input host behaviour (token on open, close result) and counts of opens, closes, disposals
// and keys delivered.
struct HostState {
    FuzzInput* in = nullptr;
    bool openGivesToken = true;
    OSErr closeResult = noErr;
    int opened = 0, closed = 0, disposed = 0, keys = 0;
};
HostState g;

char descriptorStorage;
char tokenStorage;
PIDescriptorHandle const kDescriptor = reinterpret_cast<PIDescriptorHandle>(&descriptorStorage);
PIReadDescriptor const kToken = reinterpret_cast<PIReadDescriptor>(&tokenStorage);

// Mostly success, sometimes one of the codes hosts answer.
OSErr ResultFrom(uint8_t b) {
    if (b < 0xD0) return noErr;
    const OSErr codes[] = {errMissingParameter, errPlugInHostInsufficient, errUnknownDescriptorKey,
                           memFullErr, userCanceledErr, -1, 1, -32768};
    return codes[b & 7];
}

// Reading procedures are valid only between the single Open and its Close.
void CheckToken(PIReadDescriptor token) {
    FUZZ_CHECK(token == kToken);
    FUZZ_CHECK(g.opened == 1 && g.closed == 0);
}

PIReadDescriptor Open(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys) {
    FUZZ_CHECK(descriptor == kDescriptor && g.disposed == 0);
    FUZZ_CHECK(keys != nullptr);
    int n = 0;
    while (keys[n] != 0) FUZZ_CHECK(++n < 64);
    ++g.opened;
    // A second Open in one run fails here.
    FUZZ_CHECK(g.opened == 1);
    return g.openGivesToken ? kToken : nullptr;
}

OSErr Close(PIReadDescriptor token) {
    CheckToken(token);
    ++g.closed;
    return g.closeResult;
}

Boolean GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags) {
    CheckToken(token);
    // Ends the key stream when the input runs out or after 500 keys, so the reader's loop always
    // stops.
    if (g.in->empty() || g.keys >= 500) return false;
    ++g.keys;
    const uint8_t choice = g.in->u8();
    *key = choice < 0xC0 ? kKeys[choice % kKeyCount] : g.in->u32();
    *type = kTypes[g.in->u8() % 5];
    *flags = int32_t(g.in->u8());
    return true;
}

OSErr GetInteger(PIReadDescriptor token, int32_t* value) {
    CheckToken(token);
    *value = int32_t(g.in->u32());
    return ResultFrom(g.in->u8());
}

OSErr GetFloat(PIReadDescriptor token, double* value) {
    CheckToken(token);
    *value = g.in->f64();
    return ResultFrom(g.in->u8());
}

OSErr GetBoolean(PIReadDescriptor token, Boolean* value) {
    CheckToken(token);
    *value = g.in->u8();
    return ResultFrom(g.in->u8());
}

void Dispose(Handle handle) {
    // Only the descriptor handle may be disposed of.
    FUZZ_CHECK(handle == reinterpret_cast<Handle>(kDescriptor));
    ++g.disposed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    g = HostState();
    g.in = &in;

    // First byte: which blocks and procedures the host has; then the play
    // setting, the prompt flag, whether opening gives a token and what
    // closing answers.
    const uint8_t present = in.u8();
    const uint8_t more = in.u8();
    const uint8_t play = in.u8();
    const Boolean prompt = in.u8();
    // Bit 0 of more set makes Open return a null token.
    g.openGivesToken = (more & 1) == 0;
    g.closeResult = ResultFrom(in.u8());

    ReadDescriptorProcs procs{};
    // Each set bit of present removes one procedure, the descriptor or the whole block.
    procs.openReadDescriptorProc = (present & 0x01) ? nullptr : Open;
    procs.closeReadDescriptorProc = (present & 0x02) ? nullptr : Close;
    procs.getKeyProc = (present & 0x04) ? nullptr : GetKey;
    procs.getIntegerProc = (present & 0x08) ? nullptr : GetInteger;
    procs.getFloatProc = (present & 0x10) ? nullptr : GetFloat;
    procs.getBooleanProc = (present & 0x20) ? nullptr : GetBoolean;
    HandleProcs handles{};
    handles.disposeProc = (more & 2) ? nullptr : Dispose;

    PIDescriptorParameters block{};
    // Bytes below 0xF0 give 0 to 2; from 0xF0 up the byte is read as signed, giving -16 to -1, so
    // 0xF5 becomes -11.
    block.playInfo = play < 0xF0 ? int16_t(play % 3) : int16_t(int8_t(play));
    block.descriptor = (present & 0x40) ? nullptr : kDescriptor;
    block.readDescriptorProcs = (more & 4) ? nullptr : &procs;

    FilterRecord record{};
    record.descriptorParameters = (present & 0x80) ? nullptr : &block;
    record.handleProcs = (more & 8) ? nullptr : &handles;

    parameterRecord params{};
    params.values = DefaultGUI;
    dataRecord dataRec{};
    dataRec.promptForParameters = prompt;
    gFilterRecord = &record;
    gParams = &params;
    gData = &dataRec;

    // 0xEE equals neither comparison result below, so the checks fail unless ReadScriptParameters
    // writes show.
    Boolean show = 0xEE;
    const OSErr result = ReadScriptParameters(&show);

    gFilterRecord = nullptr;
    gParams = nullptr;
    gData = nullptr;

    FUZZ_CHECK(g.opened <= 1);
    // With a token: one Close, its answer returned, one disposal only when both handleProcs and
    // disposeProc exist, and the descriptor cleared.
    if (g.opened == 1 && g.openGivesToken) {
        FUZZ_CHECK(g.closed == 1);
        FUZZ_CHECK(result == g.closeResult);
        FUZZ_CHECK(g.disposed == ((more & 8) || (more & 2) ? 0 : 1));
        FUZZ_CHECK(block.descriptor == nullptr);
    } else {
        FUZZ_CHECK(g.closed == 0 && g.disposed == 0);
    }
    // Once opened, show follows whether playInfo is plugInDialogDisplay; otherwise it keeps the
    // prompt flag.
    if (g.opened == 1) FUZZ_CHECK(show == (block.playInfo == plugInDialogDisplay));
    else FUZZ_CHECK(show == prompt);
    return 0;
}

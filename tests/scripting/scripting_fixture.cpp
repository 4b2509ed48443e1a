/*
 * Builds the descriptors and key lists that the scripting and registry tests compare against, and
 * copies the nine preview fields between the global pData and a PreviewState. Registry entries
 * hold eight float parameter items, then nine integer preview items, then a boolean ignS item.
 * Recorded scripts hold the parameters and only the first seven preview keys. DirectCall is a
 * scope object: its constructor activates five host suites and points the plug-in's globals at the
 * host record and the given records, and its destructor clears those globals and then hands each
 * saved suite pointer back to Restore.
 */
#include "scripting_fixture.h"

#include "plugin/plugin_globals.h"
#include "resources/plugin_identity.h"

namespace scripting {

// Defined from the identity header's unique ID macro rather than a literal, so the tests follow
// whatever that macro holds.
const char* const kRegistryKey = QUILLANTRIX_UNIQUE_ID;

namespace {
// Index i of ParameterValues is written under kParameterKeys[i], so this order fixes both the item
// order and which value each key carries.
const uint32_t kParameterKeys[8] = {FourCC("brgH"), FourCC("conT"), FourCC("bAdj"), FourCC("satU"),
                                    FourCC("lumC"), FourCC("Rcoe"), FourCC("Gcoe"), FourCC("Bcoe")};
// Index i here matches index i of PreviewState, and the pData field order used by PreviewNow and
// SetPreview.
const uint32_t kPreviewKeys[9] = {FourCC("Zoom"), FourCC("Zmoh"), FourCC("Zmov"), FourCC("Zmfh"), FourCC("Zmfv"),
                                  FourCC("Zmww"), FourCC("Zmwh"), FourCC("Zmpw"), FourCC("Zmph")};
}  // namespace

// Reads the fields in kPreviewKeys order; SetPreview must keep the same order or a round trip
// would swap fields.
PreviewState PreviewNow() {
    return {pData.zoomLevel,   pData.offsetH,     pData.offsetV,    pData.focalPoint.h, pData.focalPoint.v,
            pData.windowWidth, pData.windowHeight, pData.frameWidth, pData.frameHeight};
}

void SetPreview(const PreviewState& s) {
    pData.zoomLevel = s[0];
    pData.offsetH = s[1];
    pData.offsetV = s[2];
    pData.focalPoint.h = s[3];
    pData.focalPoint.v = s[4];
    pData.windowWidth = s[5];
    pData.windowHeight = s[6];
    pData.frameWidth = s[7];
    pData.frameHeight = s[8];
}

const std::vector<uint32_t>& RegistryKeyOrder() {
    // Built once on the first call and shared after that: 8 parameter keys, 9 preview keys and
    // ignS make 18.
    static const std::vector<uint32_t> keys = [] {
        std::vector<uint32_t> k(kParameterKeys, kParameterKeys + 8);
        k.insert(k.end(), kPreviewKeys, kPreviewKeys + 9);
        k.push_back(FourCC("ignS"));
        return k;
    }();
    return keys;
}

std::vector<uint32_t> ScriptKeyOrder(bool withIgnoreSelection) {
    std::vector<uint32_t> k(kParameterKeys, kParameterKeys + 8);
    // Only the first seven preview keys are taken, so Zmpw and Zmph are left out: 8 + 7 = 15 keys,
    // or 16 with ignS.
    k.insert(k.end(), kPreviewKeys, kPreviewKeys + 7);
    if (withIgnoreSelection) k.push_back(FourCC("ignS"));
    return k;
}

// Items are pushed in RegistryKeyOrder's order, so KeysOf of the result equals that list.
qhost::Descriptor RegistryEntryOf(const ParameterValues& values, const PreviewState& preview, bool entireImage) {
    qhost::Descriptor d;
    for (int i = 0; i < 8; ++i) d.items.push_back(qhost::DescriptorItem::Float(kParameterKeys[i], values[size_t(i)]));
    for (int i = 0; i < 9; ++i) d.items.push_back(qhost::DescriptorItem::Integer(kPreviewKeys[i], preview[size_t(i)]));
    d.items.push_back(qhost::DescriptorItem::Boolean(FourCC("ignS"), entireImage));
    return d;
}

qhost::Descriptor ScriptOf(const ParameterValues& values) {
    qhost::Descriptor d;
    for (int i = 0; i < 8; ++i) d.items.push_back(qhost::DescriptorItem::Float(kParameterKeys[i], values[size_t(i)]));
    return d;
}

std::vector<uint32_t> KeysOf(const qhost::Descriptor& d) {
    std::vector<uint32_t> keys;
    // Keeps item order and any duplicates, so a comparison with a key list checks order as well as
    // membership.
    for (const qhost::DescriptorItem& i : d.items) keys.push_back(i.key);
    return keys;
}

// Each Activate result is kept so that the destructor can pass the same pointer back to its
// suite's Restore.
DirectCall::DirectCall(qhost::FilterHost& host, parameterRecord& params, dataRecord& data)
    : handles_(host.handles().Activate()),
      basic_(host.basic().Activate()),
      scripting_(host.scripting().Activate()),
      actions_(host.actionDescriptors().Activate()),
      registry_(host.registry().Activate()) {
    gFilterRecord = &host.record();
    // sSPBasic is taken from the host record, the same record gFilterRecord now points at.
    sSPBasic = host.record().sSPBasic;
    gParams = &params;
    gData = &data;
}

DirectCall::~DirectCall() {
    // The globals are cleared first, so that no global still refers to the caller's parameter or
    // data record once this object ends.
    gParams = nullptr;
    gData = nullptr;
    gFilterRecord = nullptr;
    sSPBasic = nullptr;
    qhost::HandleSuite::Restore(handles_);
    qhost::BasicSuite::Restore(basic_);
    qhost::ScriptingProcs::Restore(scripting_);
    qhost::ActionDescriptorSuite::Restore(actions_);
    qhost::RegistrySuite::Restore(registry_);
}

}  // namespace scripting

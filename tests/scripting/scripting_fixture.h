// Helpers for the scripting and registry tests: descriptors and registry
// entries built from values, the state the plug-in holds when its dialog
// would open, and direct calls of the persistence functions with the
// host's procedures in place.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scripting/descriptor.h"
#include "filter_host.h"
#include "host_fixture.h"
#include "plugin/parameter_record.h"
#include "preview/proxy_data.h"

namespace scripting {

extern const char* const kRegistryKey;

// The nine preview fields in the registry's key order: Zoom, Zmoh, Zmov,
// Zmfh, Zmfv, Zmww, Zmwh, Zmpw, Zmph.
using PreviewState = std::array<int32_t, 9>;
PreviewState PreviewNow();
void SetPreview(const PreviewState& state);

// The eighteen keys of a registry entry, in the order they are written.
const std::vector<uint32_t>& RegistryKeyOrder();
// The sixteen keys of a recorded descriptor with the option on (fifteen
// without ignS).
std::vector<uint32_t> ScriptKeyOrder(bool withIgnoreSelection);

// A registry entry as the plug-in writes it.
qhost::Descriptor RegistryEntryOf(const ParameterValues& values, const PreviewState& preview, bool entireImage);
// The eight parameters as floats, in order.
qhost::Descriptor ScriptOf(const ParameterValues& values);
std::vector<uint32_t> KeysOf(const qhost::Descriptor& d);

// What the plug-in holds when the dialog is shown.
struct DialogState {
    ParameterValues values{};
    bool entireImage = false;
    PreviewState preview{};
};

// Makes the host's procedures and suites reachable and installs a
// parameter and data record as the plug-in's globals, as during a call of
// the entry point, so that one persistence function can be called
// directly.
class DirectCall {
public:
    DirectCall(qhost::FilterHost& host, parameterRecord& params, dataRecord& data);
    ~DirectCall();
    DirectCall(const DirectCall&) = delete;
    DirectCall& operator=(const DirectCall&) = delete;

private:
    qhost::HandleSuite* handles_;
    qhost::BasicSuite* basic_;
    qhost::ScriptingProcs* scripting_;
    qhost::ActionDescriptorSuite* actions_;
    qhost::RegistrySuite* registry_;
};

}  // namespace scripting

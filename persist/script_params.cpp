#include "script_params.h"

#include "../plugin/host_result_codes.h"
#include "../plugin/parameter_record.h"
#include "../plugin/plugin_globals.h"

// Descriptor reading and writing are not wired yet: the run behaves as with
// a host that supplies no descriptor.
OSErr ReadScriptParameters(Boolean* displayDialog) {
    if (displayDialog == nullptr) return errMissingParameter;
    *displayDialog = gData->promptForParameters;
    return noErr;
}

OSErr WriteScriptParameters() { return noErr; }

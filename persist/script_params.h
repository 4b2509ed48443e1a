// Reading the parameters from the host's scripting descriptor at Start and
// recording them into a new descriptor at Finish.
#pragma once

#include "../plugin/host_types.h"

OSErr ReadScriptParameters(Boolean* displayDialog);
OSErr WriteScriptParameters();

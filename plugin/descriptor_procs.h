// The host's scripting descriptor block and its reading and writing
// procedures.
#pragma once

#include "host_types.h"

typedef Handle PIDescriptorHandle;
typedef struct PIReadDescriptorOpaque* PIReadDescriptor;
typedef struct PIWriteDescriptorOpaque* PIWriteDescriptor;
// The host reads such an array up to its zero key, as gExpectedKeys ends.
typedef DescriptorKeyID* DescriptorKeyIDArray;  // ended by a zero key

// Descriptor value types.
constexpr DescType typeFloat = FourCC("doub");
constexpr DescType typeInteger = FourCC("long");
constexpr DescType typeBoolean = FourCC("bool");

// playInfo values.
constexpr int16_t plugInDialogDontDisplay = 0;
// The only playInfo value for which ReadScriptParameters asks for the dialog.
constexpr int16_t plugInDialogDisplay = 1;
constexpr int16_t plugInDialogSilent = 2;

extern "C" {
// Returns null when the descriptor cannot be opened; the keys tell the host which keys the plug-in
// expects.
typedef PIReadDescriptor (*OpenReadDescriptorProc)(PIDescriptorHandle descriptor,
                                                   DescriptorKeyIDArray keys);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
// Returns false once no keys remain; type gives the value's DescType, for example typeFloat.
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                              int32_t* flags);
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32_t* value);
typedef OSErr (*GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr (*GetBooleanProc)(PIReadDescriptor token, Boolean* value);

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)(void);
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token,
                                          PIDescriptorHandle* descriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32_t value);
// The float is passed by pointer, while integer and boolean values are passed by value.
typedef OSErr (*PutFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
typedef OSErr (*PutBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
}

// Filled in by the host. Any procedure pointer may be null, so callers check each one before
// calling it.
struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetBooleanProc getBooleanProc;
};

struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutBooleanProc putBooleanProc;
};

struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;    // 0 = no dialog, 1 = show the dialog, 2 = silent
    // WriteScriptParameters sets this to 0 after storing a new descriptor.
    int16_t recordInfo;  // set by the plug-in
    // A host handle. The reader disposes of it and clears it, and the writer replaces it with the
    // newly closed descriptor.
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// Suites the host offers through its basic suite: the descriptor registry,
// action descriptors and plug-in properties.
#pragma once

#include "host_types.h"

// The plug-in never looks inside a descriptor; it only passes the pointer back to the action
// descriptor procedures.
typedef struct PIActionDescriptorOpaque* PIActionDescriptor;

extern "C" {
// AcquireSuite fills `suite` with the procedure table for the given name and version; an SPErr of
// 0 means it did.
typedef SPErr (*SPAcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef SPErr (*SPReleaseSuiteProc)(const char* name, int32_t version);
typedef Boolean (*SPIsEqualProc)(const char* token1, const char* token2);
}

struct SPBasicSuite {
    SPAcquireSuiteProc AcquireSuite;
    SPReleaseSuiteProc ReleaseSuite;
    SPIsEqualProc IsEqual;
};

// Descriptor registry, version 1.
constexpr const char* kPSDescriptorRegistrySuite = "61e608b0-40fd-11d1-8da3-00c04fd5f7ee";
constexpr int32_t kPSDescriptorRegistrySuiteVersion = 1;

// The table the registry suite hands back: Register stores a descriptor under a key, Get reads it
// back and Erase drops it.
struct PSDescriptorRegistryProcs {
    SPErr (*Register)(const char* key, PIActionDescriptor descriptor, Boolean isPersistent);
    SPErr (*Erase)(const char* key);
    SPErr (*Get)(const char* key, PIActionDescriptor* descriptor);
};

// Action descriptors, version 2.
constexpr const char* kPSActionDescriptorSuite = "df135115-c769-11d0-8079-00c04fd7ec47";
constexpr int32_t kPSActionDescriptorSuiteVersion = 2;

// Every Put and Get takes a four-character key; HasKey tells an absent key apart from a failed
// read.
struct PSActionDescriptorProcs {
    SPErr (*Make)(PIActionDescriptor* descriptor);
    SPErr (*Free)(PIActionDescriptor descriptor);
    SPErr (*HasKey)(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean* hasKey);
    SPErr (*PutFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
    SPErr (*PutInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value);
    SPErr (*PutBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean value);
    SPErr (*GetFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
    SPErr (*GetInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value);
    SPErr (*GetBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean* value);
};

// Plug-in properties, version 1.
constexpr const char* kPSPropertySuite = "Photoshop Property Suite for Plug-ins";
constexpr int32_t kPSPropertySuiteVersion = 1;
// Built with FourCC, so the first character is the most significant byte, matching the host's
// codes.
constexpr OSType kPhotoshopSignature = FourCC("8BIM");
constexpr OSType propWatchSuspension = FourCC("wtch");

extern "C" {
// `index` picks one value under a key; simple properties travel as an integer, complex ones as a
// host Handle.
typedef OSErr (*GetPropertyProc)(OSType signature, OSType key, int32_t index,
                                 intptr_t* simpleProperty, Handle* complexProperty);
typedef OSErr (*SetPropertyProc)(OSType signature, OSType key, int32_t index,
                                 intptr_t simpleProperty, Handle complexProperty);
}

// The version and the count come before the procedures, as in HandleProcs and BufferProcs.
struct PropertyProcs {
    int16_t propertyProcsVersion;
    int16_t numPropertyProcs;
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
};

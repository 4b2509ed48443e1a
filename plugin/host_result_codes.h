// Result codes exchanged between the host and the plug-in.
#pragma once

#include "host_types.h"

constexpr OSErr noErr = 0;
constexpr OSErr errUnknownDescriptorKey = -19;   // a descriptor key nobody reads
constexpr OSErr memFullErr = -108;               // out of memory
constexpr OSErr ioErr = -36;                     // a file could not be read or written
constexpr OSErr userCanceledErr = -128;          // the user stopped or cancelled
constexpr OSErr errMissingParameter = -1715;     // expected descriptor keys not read
constexpr OSErr filterBadParameters = -30100;    // a handle or tile size is missing
constexpr OSErr errPlugInHostInsufficient = -30900;  // the host lacks a service

// Suite result codes (32-bit).
constexpr SPErr kSPNoError = 0;
constexpr SPErr kSPSuiteNotFoundError = int32_t(0x53214E66);  // 'S!Nf'
constexpr SPErr kSPBadParameterError = int32_t(0x50726d21);   // 'Prm!'
constexpr SPErr kSPOutOfMemoryError = -108;

// Code raised by a suite holder when the host has no basic suite.
constexpr uint32_t kSuiteHolderNoBasicSuite = FourCC("Parm");

// Basic types shared by the plug-in and its hosts: integers of fixed width,
// four-character codes, 16.16 fixed point, rectangles and points.
#pragma once

#include <cstdint>

typedef int16_t OSErr;          // host result code, 0 = success
typedef int32_t SPErr;          // suite result code, 0 = success
typedef uint32_t OSType;        // four-character code
typedef uint32_t DescType;      // descriptor value type, a four-character code
typedef uint32_t DescriptorKeyID;
typedef int32_t Fixed;          // 16.16 fixed point
typedef unsigned char Boolean;  // 0 = false, anything else = true
typedef void* Ptr;

// Opaque handle owned by the host; only the host's handle procedures touch it.
typedef struct HostHandleOpaque* Handle;

// Host buffer identifier, 32 bits wide; 0 means "no buffer".
typedef int32_t BufferID;

// A four-character code as the host reads it: the first character is the
// most significant byte.
constexpr OSType FourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

constexpr Fixed kFixedOne = 0x10000;

constexpr Fixed DoubleToFixed(double v) { return Fixed(v * 65536.0); }
constexpr double FixedToDouble(Fixed f) { return double(f) / 65536.0; }

// 32-bit rectangle; bottom and right are exclusive.
struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

struct VPoint {
    int32_t v;
    int32_t h;
};

// The host's 16-bit rectangle, kept for hosts without big-document data.
struct Rect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct Point16 {
    int16_t v;
    int16_t h;
};

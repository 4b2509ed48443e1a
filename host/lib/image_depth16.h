// Conversion between 16-bit samples in files (0..65535) and the host's
// 16-bit range (0..32768). Integer arithmetic with rounding chosen so that
// every host value survives host -> file -> host unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhost {

constexpr uint16_t kHostMax16 = 32768;

constexpr uint16_t HostFromFile16(uint16_t file) {
    return uint16_t((uint32_t(file) * 32768u + 32767u) / 65535u);
}

// Host values above 32768 are out of range and are written as 65535.
constexpr uint16_t FileFromHost16(uint16_t host) {
    return host >= kHostMax16 ? uint16_t(65535) : uint16_t((uint32_t(host) * 65535u + 16384u) / 32768u);
}

inline void HostFromFile16InPlace(uint16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) samples[i] = HostFromFile16(samples[i]);
}

}  // namespace qhost

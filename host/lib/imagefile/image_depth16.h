// Conversion between 16-bit samples in files (0..65535) and the host's
// 16-bit range (0..32768). Integer arithmetic with rounding chosen so that
// every host value survives host -> file -> host unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhost {

constexpr uint16_t kHostMax16 = 32768;

// (file * 32768 + 32767) / 65535, which for every 16-bit value equals
// (file + 1) / 2: a form the compiler turns into vector code.
constexpr uint16_t HostFromFile16(uint16_t file) {
    return uint16_t((uint32_t(file) + 1u) >> 1);
}

// Host values above 32768 are out of range and are written as 65535.
// In range, (host * 65535 + 16384) / 32768, which equals 2 * host less one
// above 16384: a form that stays in 16-bit vector lanes.
constexpr uint16_t FileFromHost16(uint16_t host) {
    const uint16_t doubled = uint16_t(host + host);
    const uint16_t adjusted = uint16_t(doubled - uint16_t(host > 16384));
    return host >= kHostMax16 ? uint16_t(65535) : adjusted;
}

inline void HostFromFile16InPlace(uint16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) samples[i] = HostFromFile16(samples[i]);
}

inline void FileFromHost16Copy(const uint16_t* from, uint16_t* to, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = FileFromHost16(from[i]);
}

// File values for host samples: where a host sample is still the value its
// original file value was read as, that original value; the nearest file
// value otherwise. A pixel the filter left alone keeps its exact value.
inline void FileFromHost16Restoring(const uint16_t* from, const uint16_t* original, uint16_t* to,
                                    size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t kept = original[i];
        to[i] = HostFromFile16(kept) == from[i] ? kept : FileFromHost16(from[i]);
    }
}

// A row of host samples as 16-bit file values, most significant byte first
// (PNG and netpbm): restoring originals where given (see above). `values`
// holds count samples, `bytes` twice as many bytes.
inline void BigEndianFileRow16(const uint16_t* from, const uint16_t* original, uint16_t* values, uint8_t* bytes,
                               size_t count) {
    if (original != nullptr)
        FileFromHost16Restoring(from, original, values, count);
    else
        FileFromHost16Copy(from, values, count);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(values[i] >> 8);
        bytes[2 * i + 1] = uint8_t(values[i] & 0xff);
    }
}

}  // namespace qhost

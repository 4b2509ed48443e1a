// Appending little-endian integers, codes and strings to a resource image.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class ResourceBytes {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void i16(int16_t v) { put(uint16_t(v), 2); }
    void i32(int32_t v) { put(uint32_t(v), 4); }
    // A four-character code, stored as a little-endian 32-bit value: the
    // characters appear byte-reversed in the file.
    void code(const char* c) {
        put((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])),
            4);
    }
    // One length byte, then the characters.
    void pascal(const std::string& s) {
        if (s.size() > 255) throw std::length_error("string too long for a length byte: " + s);
        u8(uint8_t(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
    }
    void cstring(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        u8(0);
    }
    void padTo(size_t multiple) {
        while (bytes_.size() % multiple != 0) u8(0);
    }
    void append(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

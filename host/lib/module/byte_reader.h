// Reading little-endian fields from a resource image with bounds checks;
// running past the end throws ResourceFormatError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qhost {

class ResourceFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads through a pointer into caller-owned bytes, which must outlive the reader, with a cursor.
// Every read checks the remaining length first, so a failing read throws without moving the
// cursor.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, std::string what)
        : data_(data), size_(size), what_(std::move(what)) {}

    uint8_t u8() { need(1); return data_[pos_++]; }
    // Bytes are assembled least significant first: the bytes 34 12 give 0x1234.
    int16_t i16() { return int16_t(uint16_t(get(2))); }
    int32_t i32() { return int32_t(uint32_t(get(4))); }
    uint32_t code() { return uint32_t(get(4)); }
    // A one-byte length followed by that many bytes, with no terminator.
    std::string pascal() {
        size_t n = u8();
        need(n);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // Reads up to the next zero byte and moves past it; the zero is not part of the result.
    std::string cstring() {
        size_t end = pos_;
        while (end < size_ && data_[end] != 0) ++end;
        if (end == size_) fail("unterminated string");
        std::string s(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
        pos_ = end + 1;
        return s;
    }
    std::vector<uint8_t> bytes(size_t n) {
        need(n);
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    void skip(size_t n) { need(n); pos_ += n; }
    // Alignment is counted from the start of the data, and m must be nonzero.
    void alignTo(size_t m) {
        while (pos_ % m != 0) skip(1);
    }
    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    [[noreturn]] void fail(const std::string& why) const {
        throw ResourceFormatError(what_ + ": " + why + " at byte " + std::to_string(pos_));
    }

private:
    void need(size_t n) const {
        // Written as n > size_ - pos_ so that a huge n cannot wrap around. pos_ never exceeds
        // size_, so the subtraction cannot underflow.
        if (n > size_ - pos_) fail("truncated");
    }
    uint64_t get(int n) {
        need(size_t(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += size_t(n);
        return v;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string what_;
};

}  // namespace qhost

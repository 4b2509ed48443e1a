// Storage for an image's samples. A decoded photograph is hundreds of
// megabytes, and in a plain std::vector<uint8_t> every byte is written
// twice: once with zeros, page by page (each page a fault of its own),
// then with the decoded samples. PixelStorage takes its memory zeroed from
// the system and does not write it again, so a new vector of n bytes
// costs no pass over its memory.
//
// New elements are zero only in fresh storage: growing a vector within
// the capacity it already has (after a shrink) leaves the old bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace qhost {

// Zeroed memory of at least `bytes` bytes; throws std::bad_alloc.
void* AllocateZeroedPixels(size_t bytes);
void FreePixels(void* memory, size_t bytes) noexcept;

template <typename T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() noexcept = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateZeroedPixels(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreePixels(p, n * sizeof(T)); }

    // Default-initialisation: the memory is zero already.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const PixelAllocator<U>&) const noexcept { return false; }
};

using PixelStorage = std::vector<uint8_t, PixelAllocator<uint8_t>>;

}  // namespace qhost

#include "pixel_storage.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qhost {

namespace {

#if defined(__linux__)
// Blocks from this size on are mapped directly, with their pages populated
// at once; smaller ones come from the C heap.
constexpr size_t kMappedBlock = size_t(1) << 20;
#endif

}  // namespace

void* AllocateZeroedPixels(size_t bytes) {
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= kMappedBlock) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        return memory;
    }
#endif
    void* memory = std::calloc(1, bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void FreePixels(void* memory, size_t bytes) noexcept {
    if (!memory) return;
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= kMappedBlock) {
        munmap(memory, bytes);
        return;
    }
#endif
    std::free(memory);
}

}  // namespace qhost

#include "image/pixel_storage.h"

#include <cstdlib>

namespace qhost {

// calloc hands out large blocks as fresh pages from the system, which are
// zero already, so it does not clear them again; the pages are mapped in
// when first written, by whichever thread writes them.
void* AllocateZeroedPixels(size_t bytes) {
    void* memory = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void FreePixels(void* memory, size_t) noexcept { std::free(memory); }

}  // namespace qhost

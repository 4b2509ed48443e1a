#include "pixel_storage.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qhost {

namespace {

// Blocks this large are mapped in 2 MiB pages where the system allows it
// on request: one fault (and one zeroing pass in one piece) per 2 MiB
// instead of per 4 KiB page, which is most of the system time of
// reading a large image into fresh memory. Only whole large pages inside
// the block are asked for; the rest stays as it is.
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

void AskForLargePages(void* memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < 4 * kLargePage) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // only advice
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace

// calloc hands out large blocks as fresh pages from the system, which are
// zero already, so it does not clear them again; the pages are mapped in
// when first written, by whichever thread writes them.
void* AllocateZeroedPixels(size_t bytes) {
    void* memory = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!memory) throw std::bad_alloc();
    AskForLargePages(memory, bytes);
    return memory;
}

void FreePixels(void* memory, size_t) noexcept { std::free(memory); }

}  // namespace qhost

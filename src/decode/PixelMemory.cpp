/*
 * Allocates pixel buffers, asking for huge pages from 4 MiB up, and throws std::bad_alloc instead
 * of returning null; both kinds of block go back through free.
 */
#include "decode/ImageInfo.h"

#include <sys/mman.h>
#include <cstdlib>
#include <new>

namespace tesuvo::decode {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

void* allocatePixelMemory(size_t bytes) {
    // malloc(0) may return null, which would read as a failure below.
    if (bytes == 0) bytes = 1;
    void* memory = nullptr;
    if (bytes >= 2 * kHugePage) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (posix_memalign(&memory, kHugePage, rounded) != 0) throw std::bad_alloc();
        madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; without it the buffer still works
        return memory;
    }
    memory = std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void freePixelMemory(void* memory) noexcept {
    std::free(memory);
}

}  // namespace tesuvo::decode

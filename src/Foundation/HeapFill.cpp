#include "Foundation/HeapFill.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace foundation {

namespace {

// The C library's own amount kept at the top of a heap.
constexpr int kDefaultTopPad = 128 * 1024;
// The most the C library raises its mapping threshold to by itself (64-bit).
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Blocks below the size the C library maps on its own, so that they come from the heap.
constexpr std::size_t kBlock = 60 * 1024;

} // namespace

void fillHeap(std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<void *> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (std::size_t filled = 0; filled < bytes; filled += kBlock) {
        void *block = std::malloc(kBlock);
        if (!block)
            break;
        blocks.push_back(block);
        // Whole pages inside the block; its edges are filled by the blocks around it.
        const auto begin = (std::uintptr_t(block) + page - 1) & ~(page - 1);
        const auto end = (std::uintptr_t(block) + kBlock) & ~(page - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    }
    // Freed in turn they join the top of the heap again, where what comes next is carved.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
#else
    (void)bytes;
#endif
}

void keepHeapTop(std::size_t bytes) {
    mallopt(M_TOP_PAD, bytes ? int(bytes) : kDefaultTopPad);
    fixHeapThresholds();
}

void fixHeapThresholds() {
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
}

} // namespace foundation

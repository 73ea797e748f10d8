#include "Learner/LocalDB/HeapAhead.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace localdb {

namespace {

// The C library's own amount kept at the top of a heap.
constexpr int kDefaultTopPad = 128 * 1024;
// The most the C library raises its mapping threshold to by itself (64-bit).
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Blocks below the size the C library maps on its own, so that they come from this heap.
constexpr std::size_t kBlock = 60 * 1024;

} // namespace

HeapAhead::HeapAhead() {
    mallopt(M_TOP_PAD, int(kStretch));
}

HeapAhead::~HeapAhead() {
    mallopt(M_TOP_PAD, kDefaultTopPad);
    // Setting the top pad also stops the C library from raising its mapping and trimming
    // thresholds as large blocks come and go, for the rest of the process: every block past 128
    // KiB would then be mapped afresh and fault in page by page each time (a sync pass's texts
    // are megabytes). They are set to the ceilings that raising would reach.
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
}

void HeapAhead::took(std::size_t bytes) {
    taken_ += bytes;
    if (taken_ + kStretch / 2 >= filled_)
        fill();
}

void HeapAhead::fill() {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::array<void *, kStretch / kBlock + 1> blocks{};
    std::size_t count = 0;
    for (; count < blocks.size(); ++count) {
        void *block = std::malloc(kBlock);
        if (!block)
            break;
        blocks[count] = block;
        // Whole pages inside the block; its edges are filled by the blocks around it.
        const auto begin = (std::uintptr_t(block) + page - 1) & ~(page - 1);
        const auto end = (std::uintptr_t(block) + kBlock) & ~(page - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    }
    // Freed in turn they join the top of the heap again, where the records are carved next.
    while (count > 0)
        std::free(blocks[--count]);
#endif
    filled_ = taken_ + kStretch;
}

} // namespace localdb

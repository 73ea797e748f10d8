#pragma once
// Memory new to the process costs a page fault when it is first written, and under a hypervisor
// a fault costs as much as writing the page many times over, while the kernel fills a stretch of
// pages in one call for a fraction of that. A large learner's load writes tens of megabytes of
// records on one thread; HeapAhead keeps this thread's heap filled a stretch ahead of what the
// records take, so that they land on pages already in memory. It changes no allocation: at worst
// one stretch stays filled and unused, and none for a learner of less than half a stretch.

#include <cstddef>

namespace localdb {

class HeapAhead {
public:
    // Bytes filled at a time.
    static constexpr std::size_t kStretch = std::size_t(2) << 20;

    // Keeps a stretch at the top of the heap while it lives (what is freed there is not handed
    // back to the system at once).
    HeapAhead();
    ~HeapAhead();
    HeapAhead(const HeapAhead &) = delete;
    HeapAhead &operator=(const HeapAhead &) = delete;

    // `bytes` more of the heap were taken by records; fills the next stretch when the filled part
    // runs short.
    void took(std::size_t bytes);

private:
    void fill();

    std::size_t taken_ = 0;
    // The first fill waits for half a stretch of records: a small learner is left as it is.
    std::size_t filled_ = kStretch;
};

} // namespace localdb

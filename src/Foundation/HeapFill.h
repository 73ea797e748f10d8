#pragma once
// Memory new to the process costs a page fault when it is first written, and under a hypervisor a
// fault costs as much as writing the page many times over, while the kernel fills a stretch of
// pages in one call for a fraction of that. These fill the calling thread's heap ahead of what it
// is about to take. They change no allocation.

#include <cstddef>

namespace foundation {

// Fills `bytes` at the top of the calling thread's heap, so that what it allocates next lands on
// pages already in memory. Kept there only while the heap's top is kept (see keepHeapTop).
void fillHeap(std::size_t bytes);

// Keeps `bytes` at the top of every heap that grows (0: the C library's own amount).
void keepHeapTop(std::size_t bytes);

// Sets the C library's mapping and trimming thresholds to the ceilings its own adjustment would
// reach (32 MiB and 64 MiB): blocks below 32 MiB then come from the heap, where a fill reaches
// them, and what is freed at its top stays for the next. Setting the top pad stops that
// adjustment for the rest of the process, so keepHeapTop calls this too.
void fixHeapThresholds();

} // namespace foundation

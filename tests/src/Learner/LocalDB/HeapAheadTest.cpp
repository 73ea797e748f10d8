#include "Learner/LocalDB/HeapAhead.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

using localdb::HeapAhead;

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Page faults taken by the records alone (not by the fills) while `records` records of `size`
// bytes are made on a thread of its own, as the store's load makes them. It runs in a child
// process: there every page of the heap is new to it (or shared with this process until
// written), whatever earlier tests left in this process's heaps.
long recordFaults(bool ahead, std::size_t records, std::size_t size) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        long faults = 0;
        std::thread([&] {
            std::optional<HeapAhead> heap;
            if (ahead)
                heap.emplace();
            std::vector<void *> made;
            made.reserve(records);
            for (std::size_t i = 0; i < records; ++i) {
                if (heap)
                    heap->took(size);
                const long before = threadFaults();
                made.push_back(std::malloc(size));
                static_cast<char *>(made.back())[size - 1] = 1;
                faults += threadFaults() - before;
            }
            for (void *p : made)
                std::free(p);
        }).join();
        const bool sent = write(pipeEnds[1], &faults, sizeof faults) == sizeof faults;
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    long faults = -1;
    if (child < 0 || read(pipeEnds[0], &faults, sizeof faults) != sizeof faults)
        faults = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return faults;
}

// Records made after a fill land on pages the fill brought in: past the first half stretch (which
// a small learner never passes, and which is left alone) they take next to no faults of their own,
// where the same records on a fresh heap take about one a page.
TEST(HeapAhead, RecordsLandOnPagesAlreadyInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
#endif
#endif
    constexpr std::size_t kSize = 640;
    constexpr std::size_t kRecords = 3 * HeapAhead::kStretch / kSize;
    const long pages = long(kRecords * kSize / 4096);
    const long plain = recordFaults(false, kRecords, kSize);
    const long filled = recordFaults(true, kRecords, kSize);
    ASSERT_GE(plain, 0) << "the child process did not report";
    ASSERT_GE(filled, 0) << "the child process did not report";
    EXPECT_GT(plain, pages / 2) << "a fresh heap faults a page at a time";
    const long firstHalfStretch = long(HeapAhead::kStretch / 2 / 4096);
    EXPECT_LT(filled, firstHalfStretch + pages / 20)
        << plain << " faults without, " << filled << " with";
}

} // namespace

#include "Features/Stats/OrderKeys.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace features::stats {

namespace {

// At most 2048 counters per pass: one pass's counts, and the places it writes to, stay in the
// nearest caches.
constexpr int kMaxDigitBits = 11;
// Buckets are a cache line apart. Ranks are dense, so the buckets of a pass over their upper
// bits all hold a power of two of keys; back to back, every place the pass writes to would fall
// in the same cache set and push the others out.
constexpr std::size_t kBucketGap = 64 / sizeof(OrderKey);

} // namespace

void sortStable(std::vector<OrderKey> &keys, std::vector<OrderKey> &buffer) {
    const std::size_t n = keys.size();
    if (n < 2)
        return;
    std::uint64_t differ = 0;
    for (const OrderKey &k : keys)
        differ |= k.order ^ keys.front().order;
    if (differ == 0)
        return;
    // The bits the keys differ in, cut into as few digits as can be, of even width.
    const int low = std::countr_zero(differ);
    const int span = std::bit_width(differ) - low;
    const int passes = (span + kMaxDigitBits - 1) / kMaxDigitBits;
    const int width = (span + passes - 1) / passes;
    const std::size_t radix = std::size_t(1) << width;
    const std::uint64_t mask = radix - 1;
    std::vector<std::uint32_t> counts(std::size_t(passes) * radix, 0);
    for (const OrderKey &k : keys)
        for (int p = 0; p < passes; ++p)
            ++counts[std::size_t(p) * radix + ((k.order >> (low + p * width)) & mask)];

    // Each pass reads the buckets of the one before (the keys, at first, as one bucket) and
    // writes its own into the other of `buffer` and `keys`.
    const std::size_t room = n + radix * kBucketGap;
    std::vector<std::uint32_t> begin{0}, end{std::uint32_t(n)}, nextBegin(radix);
    OrderKey *from = keys.data();
    buffer.resize(room);
    OrderKey *to = buffer.data();
    for (int p = 0; p < passes; ++p) {
        const std::uint32_t *count = counts.data() + std::size_t(p) * radix;
        std::uint32_t at = 0;
        for (std::size_t d = 0; d < radix; ++d) {
            nextBegin[d] = at;
            at += count[d] + std::uint32_t(kBucketGap);
        }
        std::vector<std::uint32_t> place = nextBegin;
        const int shift = low + p * width;
        for (std::size_t b = 0; b < begin.size(); ++b)
            for (std::uint32_t i = begin[b]; i < end[b]; ++i)
                to[place[(from[i].order >> shift) & mask]++] = from[i];
        begin = nextBegin;
        end = std::move(place);
        if (p == 0) { // the keys were read: their room takes the next pass
            keys.resize(room);
            from = buffer.data();
            to = keys.data();
        } else {
            std::swap(from, to);
        }
    }
    // Back to back in `keys`: moving each bucket down to its place never overwrites one not
    // moved yet.
    std::size_t at = 0;
    for (std::size_t b = 0; b < begin.size(); ++b) {
        std::copy(from + begin[b], from + end[b], keys.data() + at);
        at += end[b] - begin[b];
    }
    keys.resize(n);
}

} // namespace features::stats

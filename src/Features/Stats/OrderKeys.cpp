#include "Features/Stats/OrderKeys.h"

#include <array>
#include <cstddef>
#include <utility>

namespace features::stats {

namespace {

constexpr int kDigitBits = 11; // 2048 counters: one pass's counts stay in the nearest cache
constexpr std::size_t kRadix = std::size_t(1) << kDigitBits;
constexpr int kMaxPasses = (64 + kDigitBits - 1) / kDigitBits;

} // namespace

void sortStable(std::vector<OrderKey> &keys, std::vector<OrderKey> &buffer) {
    const std::size_t n = keys.size();
    if (n < 2)
        return;
    std::uint64_t differ = 0;
    for (const OrderKey &k : keys)
        differ |= k.order ^ keys.front().order;
    std::array<int, kMaxPasses> shifts{};
    int passes = 0;
    for (int shift = 0; shift < 64; shift += kDigitBits)
        if ((differ >> shift) & (kRadix - 1))
            shifts[std::size_t(passes++)] = shift;
    if (passes == 0)
        return;
    std::vector<std::uint32_t> counts(std::size_t(passes) * kRadix, 0);
    for (const OrderKey &k : keys)
        for (int p = 0; p < passes; ++p)
            ++counts[std::size_t(p) * kRadix +
                     ((k.order >> shifts[std::size_t(p)]) & (kRadix - 1))];
    buffer.resize(n);
    for (int p = 0; p < passes; ++p) {
        std::uint32_t *start = counts.data() + std::size_t(p) * kRadix;
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < kRadix; ++d)
            sum += std::exchange(start[d], sum);
        const int shift = shifts[std::size_t(p)];
        for (const OrderKey &k : keys)
            buffer[start[(k.order >> shift) & (kRadix - 1)]++] = k;
        keys.swap(buffer);
    }
}

} // namespace features::stats

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Features/Stats/OrderKeys.h"

namespace {

using features::stats::OrderKey;
using features::stats::sortStable;

// The sort agrees with a stable comparison sort, ties kept in the order they came in, whatever
// bits of the order the keys differ in.
TEST(OrderKeys, SortsStablyByOrder) {
    std::mt19937_64 random(7);
    const struct {
        const char *name;
        std::size_t count;
        std::uint64_t mask; // the bits that may differ
        std::uint64_t base;
    } cases[] = {
        {"none", 0, 0, 0},
        {"one", 1, ~std::uint64_t(0), 0},
        {"few, many ties", 40, 0x3, 0},
        {"all equal", 3000, 0, 0x1234'5678'9abc},
        {"low bits, many ties", 5000, 0x1f, 0},
        {"spread bits", 5000, 0xf000'0000'00f0'0f00, 0x0800'0000'0000'0000},
        {"every bit", 20'000, ~std::uint64_t(0), 0},
        {"top bit only", 3000, std::uint64_t(1) << 63, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OrderKey> keys;
        for (std::size_t i = 0; i < c.count; ++i)
            keys.push_back({c.base | (random() & c.mask), i});
        std::vector<OrderKey> expected = keys;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const OrderKey &a, const OrderKey &b) { return a.order < b.order; });
        std::vector<OrderKey> buffer;
        sortStable(keys, buffer);
        ASSERT_EQ(keys.size(), expected.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(keys[i].order, expected[i].order) << i;
            ASSERT_EQ(keys[i].payload, expected[i].payload) << i;
        }
    }
}

} // namespace

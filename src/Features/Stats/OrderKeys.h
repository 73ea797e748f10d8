#pragma once
// Plants sorted by one integer each: every order of the garden is written as a 64-bit number
// that orders as the comparison it stands for, beside what the plant is (its payload), so that
// the sorted keys are the sorted plants.

#include <cstdint>
#include <vector>

namespace features::stats {

struct OrderKey {
    std::uint64_t order;
    std::uint64_t payload; // carried along
};

// Sorts by `order`, stably: keys of equal order keep the order they came in. One counting pass
// per 11-bit digit of `order` in which the keys differ, least significant first, each reading
// and writing the keys in one sweep, so the time grows as the number of keys does; orders
// packed into few low bits take few passes. `buffer` is working room, kept by the caller
// between sorts.
void sortStable(std::vector<OrderKey> &keys, std::vector<OrderKey> &buffer);

} // namespace features::stats

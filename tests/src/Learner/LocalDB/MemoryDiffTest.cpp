/*
 * Checks diffMemory against a simple two-pass comparison of the same maps. Generated memories are
 * edited at known places, diffed with several sets of starting cuts, and flattened to (ref,
 * removed) pairs that must equal the reference in both content and order. The cuts are passed by
 * reference from call to call, so each diff starts from what the previous one left there.
 */
#include "Learner/LocalDB/MemoryDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using localdb::diffMemory;
using localdb::ItemMemory;

namespace {

kqtyping::Stat stat(std::int64_t n) {
    kqtyping::Stat s;
    s.n = n;
    s.h.push_back(kqtyping::Seen{1000.0 * n, 1, 0, false});
    return s;
}

// Six-digit numbers from 100000 keep string order equal to numeric order, so the test can aim at
// the first, middle and last key.
ItemMemory memory(int count) {
    ItemMemory m;
    for (int i = 0; i < count; ++i)
        m["item-" + std::to_string(100000 + i)] = stat(i);
    return m;
}

// (ref, removed) in the order the diff gives them.
std::vector<std::pair<std::string, bool>> diff(const ItemMemory &old, const ItemMemory &now,
                                               std::vector<std::string> &splits) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto &c : diffMemory(old, now, splits)) {
        // A null stat marks a removal; otherwise it must match the new value, and at() throws if
        // the ref is not in now.
        if (c.stat) {
            EXPECT_EQ(*c.stat, now.at(*c.ref));
        }
        out.emplace_back(*c.ref, c.stat == nullptr);
    }
    return out;
}

// The same difference by the plain definition.
std::vector<std::pair<std::string, bool>> expected(const ItemMemory &old, const ItemMemory &now) {
    // The sorted map merges both passes into ascending ref order, which the diff must therefore
    // follow too.
    std::map<std::string, bool> out;
    for (const auto &[ref, s] : old)
        if (!now.count(ref))
            out[ref] = true;
    for (const auto &[ref, s] : now)
        if (auto it = old.find(ref); it == old.end() || !(it->second == s))
            out[ref] = false;
    return {out.begin(), out.end()};
}

} // namespace

TEST(MemoryDiff, FindsAddedChangedAndRemovedEntriesWhereverTheWalkIsCut) {
    for (const int size : {0, 5, 6000, 20000}) {
        const ItemMemory old = memory(size);
        ItemMemory now = old;
        if (size > 0) {
            now.erase(now.begin());          // first
            now.erase(std::prev(now.end())); // last
            now["item-000"] = stat(7);       // before every key
            now["item-999999"] = stat(7);    // after every key
            // Only n changes while h stays equal, so equality has to notice n alone. For size 5
            // this is item-100002, and the next line adds item-100002a right after it.
            now["item-" + std::to_string(100000 + size / 2)].n += 1;
            now["item-" + std::to_string(100000 + size / 2) + "a"] = stat(1);
        }
        for (std::vector<std::string> splits :
             std::vector<std::vector<std::string>>{{},
                                                   {"item-2", "item-1", "item-1"}, // unsorted
                                                   {"a", "zzz"}, // outside every key
                                                   {"item-" + std::to_string(100000 + size / 2)}}) {
            std::vector<std::string> cuts = splits;
            EXPECT_EQ(diff(old, now, cuts), expected(old, now)) << size;
            // The renewed cuts serve as well, both ways round.
            EXPECT_EQ(diff(old, now, cuts), expected(old, now)) << size;
            // With the arguments swapped, additions become removals and the reverse.
            EXPECT_EQ(diff(now, old, cuts), expected(now, old)) << size;
            EXPECT_TRUE(diff(now, now, cuts).empty());
            if (size < 4096)
                EXPECT_TRUE(cuts.empty()); // a small memory is compared on one thread
            else
                EXPECT_FALSE(cuts.empty());
        }
    }
}

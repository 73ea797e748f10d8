/*
 * Walks two key-sorted item memories in step and gathers the entries that were added, altered or
 * removed between them. diff() cuts both maps at the same keys, so a Stretch can walk its pair of
 * ranges without regard to the others, then joins the results from left to right, which keeps the
 * changes in key order. On the way a Stretch also marks keys of `now`, and these supply the cuts
 * for the next call. The results point into both maps, so neither may change or go while they are
 * in use.
 */
#include "Learner/LocalDB/MemoryDiff.h"
#include "Learner/LocalDB/SideBySide.h"

#include <algorithm>

namespace localdb {

namespace {

constexpr std::size_t kStretches = 4;
constexpr std::size_t kWorthThreads = 4096; // below this many items one thread is faster

bool same(const kqtyping::Stat &old, const kqtyping::Stat &now) {
    return old == now;
}
// The written record itself is not at hand here, so an equal digest is taken to mean an equal
// record.
bool same(Digest old, const kqtyping::Stat &now) {
    return old == digestOf(now);
}

// One key range of both maps, walked in step.
template <class Old> struct Stretch {
    using OldIter = typename Old::const_iterator;
    using Iter = ItemMemory::const_iterator;
    OldIter o, oEnd;
    Iter n, nEnd;
    std::size_t stride = 1;
    std::size_t visited = 0;
    std::vector<MemoryChange> changes;
    std::vector<const std::string *> marks; // every stride-th key of `now`

    void run() {
        while (step()) {
        }
    }

    // One entry further; false when the range is done.
    bool step() {
        const bool oldLeft = o != oEnd;
        if (n == nEnd) {
            if (!oldLeft)
                return false;
            changes.push_back({&o->first, nullptr});
            ++o;
            return true;
        }
        // With the old range used up, the order is set to 1: what is left of `now` is new, and `o`
        // is not dereferenced at its end.
        const int order = oldLeft ? o->first.compare(n->first) : 1;
        if (order < 0) {
            changes.push_back({&o->first, nullptr});
            ++o;
            return true;
        }
        if (order > 0 || !same(o->second, n->second))
            changes.push_back({&n->first, &n->second});
        if (order == 0)
            ++o;
        // Counts entries of `now` alone, from 0, so the first one of a stretch is marked whatever
        // the stride.
        if (visited++ % stride == 0)
            marks.push_back(&n->first);
        ++n;
        return true;
    }
};

template <class Old>
std::vector<MemoryChange> diff(const Old &old, const ItemMemory &now,
                               std::vector<std::string> &splits) {
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());

    const std::size_t count = splits.size() + 1;
    const std::size_t stride = std::max<std::size_t>(1, now.size() / kStretches);
    std::vector<Stretch<Old>> stretches(count);
    for (std::size_t i = 0; i < count; ++i) {
        Stretch<Old> &s = stretches[i];
        // A cut key belongs to the stretch on its right, in both maps. That way it is compared
        // exactly once, even if only one of the maps holds it.
        s.o = i == 0 ? old.begin() : old.lower_bound(splits[i - 1]);
        s.n = i == 0 ? now.begin() : now.lower_bound(splits[i - 1]);
        s.oEnd = i + 1 == count ? old.end() : old.lower_bound(splits[i]);
        s.nEnd = i + 1 == count ? now.end() : now.lower_bound(splits[i]);
        s.stride = stride;
    }

    // Each stretch on its own thread: the comparison is bound by memory bandwidth.
    runSideBySide(count, [&](std::size_t i) { stretches[i].run(); });

    std::vector<MemoryChange> changes;
    std::vector<const std::string *> marks;
    for (Stretch<Old> &s : stretches) {
        changes.insert(changes.end(), s.changes.begin(), s.changes.end());
        marks.insert(marks.end(), s.marks.begin(), s.marks.end());
    }

    // Next time cut at evenly spread keys of `now` (the first mark is where a stretch begins
    // anyway).
    splits.clear();
    if (now.size() < kWorthThreads)
        return changes;
    // With 8192 items and no cuts yet, the stride is 2048 and the marks are entries 0, 2048, 4096
    // and 6144. The step is then 1, and entries 2048, 4096 and 6144 become the cuts for four
    // stretches.
    const std::size_t step = std::max<std::size_t>(1, marks.size() / kStretches);
    for (std::size_t i = step; i < marks.size() && splits.size() + 1 < kStretches; i += step)
        splits.push_back(*marks[i]);
    return changes;
}

} // namespace

std::vector<MemoryChange> diffMemory(const ItemMemory &old, const ItemMemory &now,
                                     std::vector<std::string> &splits) {
    return diff(old, now, splits);
}

std::vector<MemoryChange> diffMemory(const SortedMap<Digest> &old, const ItemMemory &now,
                                     std::vector<std::string> &splits) {
    return diff(old, now, splits);
}

} // namespace localdb

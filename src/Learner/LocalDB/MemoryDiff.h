#pragma once
// The entries that differ between two item memories.

#include <map>
#include <string>
#include <vector>

#include "KQTyping/Memory.h"
#include "Learner/LocalDB/WrittenState.h"

namespace localdb {

using ItemMemory = std::map<std::string, kqtyping::Stat>;

struct MemoryChange {
    const std::string *ref;
    const kqtyping::Stat *stat; // the new record; null when the item was removed
};

// Compares `old` and `now` entry by entry and returns what changed, in key order. The walk is
// bound by memory bandwidth, so it is cut at the keys in `splits` into stretches that are
// compared on threads of their own; any keys work, evenly spread ones work best. `splits` is
// renewed from `now` on return, for the next call (none for a small memory).
std::vector<MemoryChange> diffMemory(const ItemMemory &old, const ItemMemory &now,
                                     std::vector<std::string> &splits);
// The same against the digests of what was written (an entry whose digest matches is unchanged).
std::vector<MemoryChange> diffMemory(const SortedMap<Digest> &old, const ItemMemory &now,
                                     std::vector<std::string> &splits);

} // namespace localdb

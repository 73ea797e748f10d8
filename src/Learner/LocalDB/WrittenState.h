#pragma once
// What a writer keeps of the state last written to the store: enough to tell which rows a change
// alters, and no copy of the learner. Records that live in rows of their own (rounds, item
// memory, outbox events, mastery-history entries) are kept as 64-bit digests of their fields; the
// small fields of the save document are kept whole.
//
// Two records with the same digest are taken as equal, so that a change leaves its row alone
// only when the digests meet by chance (about one chance in 2^64). Two equal records always have
// the same digest.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"

namespace localdb {

using Digest = std::uint64_t;

Digest digestOf(const kqtyping::Stat &stat);
Digest digestOf(const apptypes::Attempt &attempt);
Digest digestOf(const apptypes::AttemptEvent &event);
Digest digestOf(const masteryv2::MasteryLogEntry &entry);

// A map from text kept as one list in key order: one allocation for all its entries where a
// std::map takes one for each, which tells at a large learner's load. A key that is not the
// largest moves the entries after it.
template <class V> class SortedMap {
public:
    using value_type = std::pair<std::string, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    const_iterator lower_bound(std::string_view key) const {
        return std::lower_bound(
            items_.begin(), items_.end(), key,
            [](const value_type &e, std::string_view k) { return e.first < k; });
    }
    const_iterator find(std::string_view key) const {
        const auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    std::size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }

    void insert_or_assign(std::string_view key, V value) {
        if (items_.empty() || items_.back().first < key) {
            items_.emplace_back(std::string(key), std::move(value));
            return;
        }
        const auto at = items_.begin() + (lower_bound(key) - begin());
        if (at != items_.end() && at->first == key)
            at->second = std::move(value);
        else
            items_.emplace(at, std::string(key), std::move(value));
    }
    void erase(std::string_view key) {
        if (const auto at = find(key); at != end())
            items_.erase(items_.begin() + (at - begin()));
    }

    bool operator==(const SortedMap &) const = default;

private:
    std::vector<value_type> items_;
};

struct WrittenState {
    apptypes::SaveData document;                         // only the document fields are meaningful
    std::vector<std::pair<std::string, Digest>> history; // round id and digest, in list order
    std::deque<Digest> outbox;
    SortedMap<Digest> memory;
    SortedMap<std::vector<Digest>> masteryHistory; // newest first, as in the state

    static WrittenState of(const apptypes::SaveData &state);

    // `patch` laid over what was written, as `SavePatch::applyTo` lays it over a state.
    void lay(const SavePatch &patch);

    bool sameHistory(const std::vector<apptypes::Attempt> &history) const;
    bool sameOutbox(const std::deque<apptypes::AttemptEvent> &outbox) const;
};

} // namespace localdb

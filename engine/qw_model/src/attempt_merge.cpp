#include "qw/attempt_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace qw {

namespace {

// Orders doubles as IEEE 754 totalOrder does when compared as signed integers.
std::int64_t total_order_key(double v) {
    auto bits = std::bit_cast<std::int64_t>(v);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

struct Entry {
    const AttemptRecord *record;
    std::string key;
    std::string text;
    std::int64_t order;
};

std::vector<Entry> merge_entries(const AttemptLog &a, const AttemptLog &b) {
    std::vector<Entry> entries;
    entries.reserve(a.size() + b.size());
    std::unordered_map<std::string_view, std::size_t> by_key;
    by_key.reserve(a.size() + b.size());
    auto take = [&](const AttemptRecord &r) {
        Entry e{&r, r.key(), to_json_text(r), total_order_key(r.at_ms)};
        auto it = by_key.find(e.key);
        if (it == by_key.end()) {
            entries.push_back(std::move(e));
            // The key's characters live in the entry; moving the vector's elements on growth
            // would leave the view dangling, hence the reserve above.
            by_key.emplace(entries.back().key, entries.size() - 1);
        } else if (entries[it->second].text < e.text) {
            Entry &stored = entries[it->second];
            stored.record = e.record;
            stored.text = std::move(e.text);
        }
    };
    for (const auto &r : a)
        take(r);
    for (const auto &r : b)
        take(r);
    std::sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) {
        if (x.order != y.order)
            return x.order < y.order;
        return x.key < y.key;
    });
    return entries;
}

} // namespace

AttemptLog merge_attempts(const AttemptLog &a, const AttemptLog &b) {
    auto entries = merge_entries(a, b);
    AttemptLog out;
    out.reserve(entries.size());
    for (const auto &e : entries)
        out.push_back(*e.record);
    return out;
}

std::string merge_attempts_json(std::string_view a, std::string_view b) {
    AttemptLog la = read_attempt_log(a);
    AttemptLog lb = read_attempt_log(b);
    auto entries = merge_entries(la, lb);
    std::size_t size = 2;
    for (const auto &e : entries)
        size += e.text.size() + 1;
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += entries[i].text;
    }
    out += ']';
    return out;
}

} // namespace qw

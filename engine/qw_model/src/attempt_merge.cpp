#include "qw/attempt_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qw {

namespace {

// Orders doubles as IEEE 754 totalOrder does when compared as signed integers.
std::int64_t total_order_key(double v) {
    auto bits = std::bit_cast<std::int64_t>(v);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

struct Entry {
    std::int64_t order;
    std::string key;
    const AttemptRecord *record;
};

// The surviving record of every key, sorted by time in total order, then by key. The key
// holds the bits of at_ms, so records of one key share their time and sort next to each
// other: no lookup table is needed to find them.
std::vector<const AttemptRecord *> merge_records(const AttemptLog &a, const AttemptLog &b) {
    std::vector<Entry> entries;
    entries.reserve(a.size() + b.size());
    for (const auto *log : {&a, &b})
        for (const auto &r : *log)
            entries.push_back(Entry{total_order_key(r.at_ms), r.key(), &r});
    // Stable, so that among records with equal texts the first one (a before b) is kept.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) {
        if (x.order != y.order)
            return x.order < y.order;
        return x.key < y.key;
    });

    std::vector<const AttemptRecord *> out;
    out.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i + 1;
        while (j < entries.size() && entries[j].order == entries[i].order &&
               entries[j].key == entries[i].key)
            ++j;
        const AttemptRecord *winner = entries[i].record;
        if (j - i > 1) {
            // The same turn logged more than once: the larger JSON text wins.
            std::string best = to_json_text(*winner);
            for (std::size_t k = i + 1; k < j; ++k) {
                std::string text = to_json_text(*entries[k].record);
                if (best < text) {
                    best = std::move(text);
                    winner = entries[k].record;
                }
            }
        }
        out.push_back(winner);
        i = j;
    }
    return out;
}

} // namespace

AttemptLog merge_attempts(const AttemptLog &a, const AttemptLog &b) {
    AttemptLog out;
    auto winners = merge_records(a, b);
    out.reserve(winners.size());
    for (const auto *r : winners)
        out.push_back(*r);
    return out;
}

std::string merge_attempts_json(std::string_view a, std::string_view b) {
    AttemptLog la = read_attempt_log(a);
    AttemptLog lb = read_attempt_log(b);
    JsonWriter w;
    w.reserve(a.size() + b.size());
    w.begin_array();
    for (const auto *r : merge_records(la, lb))
        w.write(*r);
    w.end_array();
    return w.take();
}

} // namespace qw

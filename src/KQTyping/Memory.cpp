/*
 * Keeps the memory record of each word and item. recordSeg() splits a finished segment into words,
 * finds each record by key and passes it through update(), which returns a new record with its
 * difficulty, level and history changed. The JSON functions at the end go through a flat field
 * struct for Seen and handle Stat directly.
 */
#include "KQTyping/Memory.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "KQTyping/Session.h"
#include "KQTyping/TypeText.h"

namespace kqtyping {

namespace detail {

double roundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::int64_t saturatingIncrement(std::int64_t v) {
    return v == std::numeric_limits<std::int64_t>::max() ? v : v + 1;
}

// Never goes below 1: 4 becomes 3, while 2, 1 and 0 all become 1.
std::int64_t levelDown(std::int64_t m) {
    return m <= 2 ? 1 : m - 1;
}

std::int32_t saturatingInt32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

void appendSighting(Stat &stat, const Seen &seen) {
    stat.h.push_back(seen);
    // Drops from the front, so the newest sightings are kept in order of arrival.
    if (stat.h.size() > Mem::historySize)
        stat.h.erase(stat.h.begin(), stat.h.end() - std::ptrdiff_t(Mem::historySize));
}

} // namespace detail

Stat update(const std::optional<Stat> &old, std::int64_t hint, std::int64_t errs, bool skipped,
            double at) {
    Stat s = old.value_or(Stat{});
    const double badness = (skipped || errs >= 2) ? 1.0 : errs == 1 ? 0.5 : 0.0;
    // The first sighting sets d outright; later ones move it 30% of the way to the new badness.
    // From 0, one error gives 0 + (0.5 - 0) * 0.3 = 0.15. This must run before n is incremented,
    // since n > 0 tells the cases apart.
    s.d = detail::roundTo(s.n > 0 ? s.d + (badness - s.d) * 0.3 : badness, 3);
    s.n = detail::saturatingIncrement(s.n);

    const bool clean = !skipped && errs == 0;
    // An error or skip at hint 3 or lower costs a level and restarts the wait for level 4. With
    // hint 4 or 5 a failure falls to the next branch and costs no level.
    if (!clean && hint <= 3) {
        s.low.reset();
        s.m = detail::levelDown(s.m);
    } else if (hint >= 4) {
        s.m = std::max<std::int64_t>(s.m, 1);
    } else if (hint >= 2) {
        s.m = std::max<std::int64_t>(s.m, 2);
    } else if (!s.low) {
        // The first clean pass at hint 0 or 1 stores its time and gives level 3. A later one
        // reaches 4 once Mem::gap has passed since that time; earlier repeats change neither
        // value.
        s.low = at;
        s.m = std::max<std::int64_t>(s.m, 3);
    } else if (at - *s.low >= Mem::gap) {
        s.m = 4;
    }
    // A sighting keeps 32-bit counts; no session comes near their end.
    detail::appendSighting(
        s, Seen{at, detail::saturatingInt32(hint), detail::saturatingInt32(errs), skipped});
    return s;
}

void recordSeg(std::map<std::string, Stat> &stats, const SegState &seg, std::int64_t hint,
               double at) {
    auto updateKey = [&](const std::string &key, std::int64_t errs) {
        auto it = stats.find(key);
        const std::optional<Stat> old =
            it != stats.end() ? std::optional<Stat>(it->second) : std::nullopt;
        stats[key] = update(old, hint, errs, seg.skipped, at);
    };
    // A word that occurs twice is updated twice. Its errors are the bad positions within [start,
    // end), while the item record below takes the segment's whole error count.
    for (const TypeText::WordRange &w : TypeText::wordRanges(seg.t)) {
        const auto errs = std::count_if(seg.bad.begin(), seg.bad.end(),
                                        [&](int p) { return p >= w.start && p < w.end; });
        updateKey("w:" + TypeText::slug(w.text), errs);
    }
    if (seg.seg.ref)
        updateKey(*seg.seg.ref, seg.errs);
}

namespace {

detail::SeenFields fieldsOf(const Seen &s) {
    return {s.at, s.hint, s.errs, s.skipped, s.ms(), s.firstMs(), s.wpm()};
}

Seen seenOf(const detail::SeenFields &f) {
    return Seen(f.at, f.hint, f.errs, f.skipped, f.ms, f.firstMs, f.wpm);
}

} // namespace

void to_json(nlohmann::json &j, const Seen &s) {
    j = foundation::json::write(fieldsOf(s));
}
void to_json(nlohmann::ordered_json &j, const Seen &s) {
    j = foundation::json::write<nlohmann::ordered_json>(fieldsOf(s));
}
void from_json(const nlohmann::json &j, Seen &s) {
    s = seenOf(foundation::json::read<detail::SeenFields>(j));
}
void from_json(const nlohmann::ordered_json &j, Seen &s) {
    s = seenOf(foundation::json::read<detail::SeenFields>(nlohmann::json(j)));
}
void to_json(nlohmann::json &j, const Stat &s) {
    j = foundation::json::write(s);
}
void to_json(nlohmann::ordered_json &j, const Stat &s) {
    j = foundation::json::write<nlohmann::ordered_json>(s);
}
void from_json(const nlohmann::json &j, Stat &s) {
    s = foundation::json::read<Stat>(j);
}
void from_json(const nlohmann::ordered_json &j, Stat &s) {
    s = foundation::json::read<Stat>(nlohmann::json(j));
}

} // namespace kqtyping

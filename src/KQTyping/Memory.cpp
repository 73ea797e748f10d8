#include "KQTyping/Memory.h"

#include <cmath>
#include <limits>

#include "KQTyping/JsonFields.h"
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

std::int64_t levelDown(std::int64_t m) {
    return m <= 2 ? 1 : m - 1;
}

void appendSighting(Stat &stat, const Seen &seen) {
    stat.h.push_back(seen);
    if (stat.h.size() > Mem::historySize)
        stat.h.erase(stat.h.begin(), stat.h.end() - std::ptrdiff_t(Mem::historySize));
}

} // namespace detail

Stat update(const std::optional<Stat> &old, std::int64_t hint, std::int64_t errs, bool skipped,
            double at) {
    Stat s = old.value_or(Stat{});
    const double badness = (skipped || errs >= 2) ? 1.0 : errs == 1 ? 0.5 : 0.0;
    s.d = detail::roundTo(s.n > 0 ? s.d + (badness - s.d) * 0.3 : badness, 3);
    s.n = detail::saturatingIncrement(s.n);

    const bool clean = !skipped && errs == 0;
    if (!clean && hint <= 3) {
        s.low.reset();
        s.m = detail::levelDown(s.m);
    } else if (hint >= 4) {
        s.m = std::max<std::int64_t>(s.m, 1);
    } else if (hint >= 2) {
        s.m = std::max<std::int64_t>(s.m, 2);
    } else if (!s.low) {
        s.low = at;
        s.m = std::max<std::int64_t>(s.m, 3);
    } else if (at - *s.low >= Mem::gap) {
        s.m = 4;
    }
    detail::appendSighting(s,
                           Seen{at, hint, errs, skipped, std::nullopt, std::nullopt, std::nullopt});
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
    for (const TypeText::WordRange &w : TypeText::wordRanges(seg.t)) {
        const auto errs = std::count_if(seg.bad.begin(), seg.bad.end(),
                                        [&](int p) { return p >= w.start && p < w.end; });
        updateKey("w:" + TypeText::slug(w.text), errs);
    }
    if (seg.seg.ref)
        updateKey(*seg.seg.ref, seg.errs);
}

namespace {

template <class J> void writeSeen(J &j, const Seen &s) {
    j = J::object();
    j["at"] = s.at;
    j["hint"] = s.hint;
    j["errs"] = s.errs;
    j["skipped"] = s.skipped;
    if (s.ms)
        j["ms"] = *s.ms;
    if (s.firstMs)
        j["firstMs"] = *s.firstMs;
    if (s.wpm)
        j["wpm"] = *s.wpm;
}

template <class J> void readSeen(const J &j, Seen &out) {
    using namespace jsonfields;
    Seen s;
    s.at = asReal(require(j, "at"), "at");
    s.hint = asInt(require(j, "hint"), "hint");
    s.errs = asInt(require(j, "errs"), "errs");
    s.skipped = asBool(require(j, "skipped"), "skipped");
    s.ms = optInt(j, "ms");
    s.firstMs = optInt(j, "firstMs");
    s.wpm = optInt(j, "wpm");
    out = s;
}

template <class J> void writeStat(J &j, const Stat &s) {
    j = J::object();
    j["n"] = s.n;
    j["m"] = s.m;
    j["d"] = s.d;
    if (s.low)
        j["low"] = *s.low;
    if (s.fluency)
        j["fluency"] = *s.fluency;
    if (s.targetHint)
        j["targetHint"] = *s.targetHint;
    if (s.nextAt)
        j["nextAt"] = *s.nextAt;
    if (s.intervalDays)
        j["intervalDays"] = *s.intervalDays;
    if (s.lastGrade)
        j["lastGrade"] = *s.lastGrade;
    J h = J::array();
    for (const Seen &seen : s.h) {
        J e;
        writeSeen(e, seen);
        h.push_back(std::move(e));
    }
    j["h"] = std::move(h);
}

template <class J> void readStat(const J &j, Stat &out) {
    using namespace jsonfields;
    Stat s;
    s.n = asInt(require(j, "n"), "n");
    s.m = asInt(require(j, "m"), "m");
    s.d = asReal(require(j, "d"), "d");
    s.low = optReal(j, "low");
    s.fluency = optReal(j, "fluency");
    s.targetHint = optInt(j, "targetHint");
    s.nextAt = optReal(j, "nextAt");
    s.intervalDays = optReal(j, "intervalDays");
    s.lastGrade = optString(j, "lastGrade");
    for (const J &e : asArray(require(j, "h"), "h")) {
        Seen seen;
        readSeen(e, seen);
        s.h.push_back(seen);
    }
    out = std::move(s);
}

} // namespace

void to_json(nlohmann::json &j, const Seen &s) {
    writeSeen(j, s);
}
void to_json(nlohmann::ordered_json &j, const Seen &s) {
    writeSeen(j, s);
}
void from_json(const nlohmann::json &j, Seen &s) {
    readSeen(j, s);
}
void from_json(const nlohmann::ordered_json &j, Seen &s) {
    readSeen(j, s);
}
void to_json(nlohmann::json &j, const Stat &s) {
    writeStat(j, s);
}
void to_json(nlohmann::ordered_json &j, const Stat &s) {
    writeStat(j, s);
}
void from_json(const nlohmann::json &j, Stat &s) {
    readStat(j, s);
}
void from_json(const nlohmann::ordered_json &j, Stat &s) {
    readStat(j, s);
}

} // namespace kqtyping

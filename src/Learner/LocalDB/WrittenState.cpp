/*
 * Reduces a saved state to document fields and digests, and keeps that reduction in step with the
 * patches written after it. `WrittenState::of` builds it from a full state, `lay` applies a patch
 * to it, and the two `same...` methods hold a live list against it. All of them go through the
 * same `digestOf` overloads, so a digest made on one path can be compared with one made on
 * another. The fields an overload folds in, and their order, decide what counts as a change: a
 * field left out could change unnoticed.
 */
#include "Learner/LocalDB/WrittenState.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace localdb {

using apptypes::Attempt;
using apptypes::AttemptEvent;
using apptypes::SaveData;

namespace {

// Each word goes through a bijective mix after it is folded in: two inputs of the same shape
// that differ anywhere keep differing digests unless the mixes meet by chance. Lengths and
// presence flags are folded in too, so that no two shapes read alike.
class Digester {
public:
    void word(std::uint64_t w) { h_ = mix(h_ ^ w); }
    void number(std::int64_t n) { word(static_cast<std::uint64_t>(n)); }
    // Folds in the bit pattern, so 0.0 and -0.0 give different digests although they compare
    // equal.
    void real(double d) { word(std::bit_cast<std::uint64_t>(d)); }
    void flag(bool b) { word(b ? 0x5bd1e995u : 0x1b873593u); }
    // The length goes first, then the bytes eight at a time. A text of 11 bytes folds in three
    // words: 11, bytes 0 to 7, and bytes 8 to 10 padded with zeros. Without the length, a text
    // ending in zero bytes could read like a shorter one.
    void text(std::string_view s) {
        word(s.size());
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            word(w);
        }
        if (i < s.size()) {
            std::uint64_t w = 0;
            std::memcpy(&w, s.data() + i, s.size() - i);
            word(w);
        }
    }
    // The flag comes before the value, so an absent value and a present 0 fold in different
    // sequences.
    template <class T, class F> void optional(const std::optional<T> &o, F put) {
        flag(o.has_value());
        if (o)
            put(*o);
    }
    Digest value() const { return h_; }

private:
    // Each xor-shift and each multiplication by an odd number can be undone, so different inputs
    // always give different outputs.
    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        return x;
    }
    std::uint64_t h_ = 0x243f6a8885a308d3ull;
};

// `from` is a std::map: its keys come in order.
template <class Map, class Out> void digestEntries(const Map &from, Out &into) {
    // Ordered keys laid into an emptied map let each `insert_or_assign` append at the back, with
    // no search and no entries moved.
    into.clear();
    into.reserve(from.size());
    for (const auto &[key, value] : from)
        into.insert_or_assign(key, digestOf(value));
}

// One digest per entry in the order of the log, so a position here is the same position there.
std::vector<Digest> digestsOf(const std::vector<masteryv2::MasteryLogEntry> &log) {
    std::vector<Digest> out;
    out.reserve(log.size());
    for (const auto &e : log)
        out.push_back(digestOf(e));
    return out;
}

} // namespace

Digest digestOf(const kqtyping::Stat &s) {
    Digester d;
    d.number(s.n);
    d.number(s.m);
    d.real(s.d);
    const auto real = [&](double v) { d.real(v); };
    d.optional(s.low, real);
    d.optional(s.fluency, real);
    d.optional(s.targetHint, [&](std::int64_t v) { d.number(v); });
    d.optional(s.nextAt, real);
    d.optional(s.intervalDays, real);
    d.optional(s.lastGrade, [&](const std::string &v) { d.text(v); });
    // `h` has no fixed length, so its count is folded in ahead of its entries.
    d.word(s.h.size());
    for (const auto &seen : s.h) {
        d.real(seen.at);
        d.number(seen.hint);
        d.number(seen.errs);
        d.flag(seen.skipped);
        const auto number = [&](std::int64_t v) { d.number(v); };
        d.optional(seen.ms(), number);
        d.optional(seen.firstMs(), number);
        d.optional(seen.wpm(), number);
    }
    return d.value();
}

Digest digestOf(const Attempt &a) {
    Digester d;
    d.text(a.id);
    d.text(a.unit);
    d.text(a.skill.rawValue());
    d.number(a.wpm);
    d.number(a.acc);
    d.number(a.seconds);
    d.real(a.at.sinceReference);
    d.flag(a.done);
    return d.value();
}

Digest digestOf(const AttemptEvent &e) {
    Digester d;
    d.text(e.id);
    d.text(e.ref);
    d.number(e.hint);
    d.number(e.errs);
    d.flag(e.skipped);
    d.number(e.at);
    d.optional(e.configVersion, [&](const std::string &v) { d.text(v); });
    return d.value();
}

Digest digestOf(const masteryv2::MasteryLogEntry &e) {
    Digester d;
    d.text(e.id);
    d.real(e.at.sinceReference);
    d.number(e.fromLevel);
    d.number(e.toLevel);
    d.text(e.reason.str());
    d.flag(e.isManual);
    return d.value();
}

WrittenState WrittenState::of(const SaveData &state) {
    WrittenState w;
    // Both sides are tuples of references, so this copies field by field into `w.document` and
    // leaves its other members at their defaults.
    documentFields(w.document) = documentFields(state);
    w.history.reserve(state.progress.history.size());
    for (const auto &a : state.progress.history)
        w.history.emplace_back(a.id, digestOf(a));
    for (const auto &e : state.outbox)
        w.outbox.push_back(digestOf(e));
    digestEntries(state.progress.memory, w.memory);
    w.masteryHistory.reserve(state.masteryHistory.size());
    for (const auto &[ref, log] : state.masteryHistory)
        w.masteryHistory.insert_or_assign(ref, digestsOf(log));
    return w;
}

// For each part the whole replacement is laid first and the single changes after it, so that an
// entry in `memory` or `masteryHistory` wins over the same key in `allMemory` or
// `allMasteryHistory`.
void WrittenState::lay(const SavePatch &p) {
    if (p.document)
        documentFields(document) = documentFields(*p.document);
    if (p.history) {
        history.clear();
        history.reserve(p.history->size());
        for (const auto &a : *p.history)
            history.emplace_back(a.id, digestOf(a));
    }
    if (p.outbox) {
        outbox.clear();
        for (const auto &e : *p.outbox)
            outbox.push_back(digestOf(e));
    }
    // Appending must come before dropping, since the drop count may reach into the added events.
    // With 2 queued, 3 added and 4 dropped, one event is left; dropping first would stop at 2 and
    // leave three. The `min` keeps a count larger than the queue from running past its end.
    for (const auto &e : p.outboxAdded)
        outbox.push_back(digestOf(e));
    outbox.erase(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(p.outboxDropped, outbox.size())));
    if (p.allMemory)
        digestEntries(*p.allMemory, memory);
    // An entry without a value removes the item; removing a key that is not there does nothing.
    for (const auto &[ref, stat] : p.memory) {
        if (stat)
            memory.insert_or_assign(ref, digestOf(*stat));
        else
            memory.erase(ref);
    }
    // `digestEntries` does not fit here, because each key holds a list of digests and not a single
    // one.
    if (p.allMasteryHistory) {
        masteryHistory.clear();
        masteryHistory.reserve(p.allMasteryHistory->size());
        for (const auto &[ref, log] : *p.allMasteryHistory)
            masteryHistory.insert_or_assign(ref, digestsOf(log));
    }
    for (const auto &[ref, log] : p.masteryHistory) {
        if (log)
            masteryHistory.insert_or_assign(ref, digestsOf(*log));
        else
            masteryHistory.erase(ref);
    }
}

// Order counts: the same rounds in another order are a different history. The size check also
// keeps `history[i]` in range, and comparing the id first spares the digest when the ids differ.
bool WrittenState::sameHistory(const std::vector<Attempt> &now) const {
    if (now.size() != history.size())
        return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (history[i].first != now[i].id || history[i].second != digestOf(now[i]))
            return false;
    return true;
}

bool WrittenState::sameOutbox(const std::deque<AttemptEvent> &now) const {
    if (now.size() != outbox.size())
        return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (outbox[i] != digestOf(now[i]))
            return false;
    return true;
}

} // namespace localdb

/*
 * Turns a learner's progress, or a single item record, into compact JSON text and reads it back.
 * Writing goes through a growing buffer and replaces numbers that JSON cannot hold. Reading first
 * tries simdjson with the quick functions, which return false at anything they are not sure of.
 * The text is then read again from the start by a strict event-driven reader, which either accepts
 * it or throws an error naming the place. The quick functions may therefore refuse text that is
 * valid, but must not accept text that the strict reader would refuse or read differently.
 */
#include "Learner/AppTypes/ProgressWire.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "Learner/AppTypes/QuickJson.h"
#include "Learner/MasteryV2/JsonRead.h"

namespace apptypes {

using foundation::json::Json;
using foundation::json::ReadError;
using kqtyping::Seen;
using kqtyping::Stat;

// ---- Writing

namespace {

// Writes into a std::string or a QByteArray through a cursor of its own: the text of a large
// learner is millions of small pieces, and the containers' own appends check and detach on each.
template <class Out> class Writer {
public:
    // Makes room for `size` more bytes after the cursor, not for a total size. Before the first
    // write all three pointers are null, so the free space is 0.
    void reserve(std::size_t size) {
        if (size > std::size_t(end_ - at_))
            grow(size);
    }
    void put(const char *data, std::size_t size) {
        reserve(size);
        std::memcpy(at_, data, size);
        at_ += size;
    }
    // Asks for one byte only, but grow at least doubles the buffer, so single characters do not
    // each cost a resize.
    void push_back(char c) {
        if (at_ == end_)
            grow(1);
        *at_++ = c;
    }
    // The text written; the writer is empty afterwards.
    Out take() {
        // The container is kept longer than the text while writing, so it has to be cut to the
        // written length before it is handed over.
        out_.resize(static_cast<decltype(out_.size())>(at_ - begin_));
        // With the cursor back at null, a later write calls grow first and does not touch the
        // buffer that was given away.
        begin_ = at_ = end_ = nullptr;
        return std::move(out_);
    }

    void raw(std::string_view s) { put(s.data(), s.size()); }

    void integer(std::int64_t v) {
        // The longest 64-bit value, the smallest negative one, takes 20 characters with its sign,
        // so to_chars cannot run out of room and its error code is not looked at.
        char buffer[24];
        const char *end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        put(buffer, static_cast<std::size_t>(end - buffer));
    }

    // As nlohmann's serializer writes a double: the shortest text that reads back exactly.
    void number(double v) {
        // JSON has no way to write NaN or infinity. Callers that need a number back must replace
        // such values before they get here.
        if (!std::isfinite(v)) {
            raw("null");
            return;
        }
        char buffer[64];
        const char *end = nullptr;
        // Whole numbers below 10^15 (times in ms, counts) are written as their digits and ".0",
        // which is what the shortest form comes to for them.
        if (v != 0 && v == std::trunc(v) && std::fabs(v) < 1e15) {
            // For example 1500 becomes "1500" and then "1500.0". The bound of 10^15 keeps the
            // conversion to a 64-bit integer exact. Zero is left to the other branch, because the
            // conversion would drop the sign of -0.0.
            char *digits = std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(v)).ptr;
            *digits++ = '.';
            *digits++ = '0';
            end = digits;
        } else {
            end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
        }
        put(buffer, static_cast<std::size_t>(end - buffer));
    }

    void boolean(bool v) { raw(v ? "true" : "false"); }

    void text(std::string_view s) {
        // Plain means 0x20 to 0x7e without the quote and the backslash, which can be copied
        // unchanged between quotes. The cast matters where char is signed: a byte of 0x80 or more
        // would otherwise compare as negative.
        const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
        });
        if (plain) {
            push_back('"');
            raw(s);
            push_back('"');
        } else {
            raw(Json(std::string(s)).dump()); // escapes, and refuses invalid UTF-8
        }
    }

    // For keys that come from the data, such as item references: they go through text() and may
    // need escapes. `first` leaves out the comma before the first member of an object.
    void key(std::string_view k, bool first) {
        if (!first)
            push_back(',');
        text(k);
        push_back(':');
    }

    // A member name of the records' own, plain ASCII: written with its punctuation at once, with
    // no escapes to look for.
    template <std::size_t N> void name(const char (&k)[N], bool first) {
        // N counts the literal's closing NUL, so the name has N - 1 characters, and a comma, two
        // quotes and a colon make N + 3 bytes. For "at", N is 3 and the longest form, ,"at":,
        // takes 6. The unchecked writes below rely on this room.
        reserve(N + 3);
        if (!first)
            *at_++ = ',';
        *at_++ = '"';
        std::memcpy(at_, k, N - 1);
        at_ += N - 1;
        *at_++ = '"';
        *at_++ = ':';
    }

    // An empty optional leaves the member out altogether instead of writing null. The name is
    // always written with a comma before it, so another member must already stand in the object.
    template <std::size_t N, class T>
    void optionalMember(const char (&k)[N], const std::optional<T> &v) {
        if (!v)
            return;
        name(k, false);
        if constexpr (std::same_as<T, double>)
            number(*v);
        else if constexpr (std::same_as<T, std::string>)
            text(*v);
        else
            integer(*v);
    }

    // Writes the members only; the caller puts the braces around them. The same holds for stat()
    // and attempt().
    void seen(const Seen &s) {
        name("at", true);
        number(s.at);
        name("hint", false);
        integer(s.hint);
        name("errs", false);
        integer(s.errs);
        name("skipped", false);
        boolean(s.skipped);
        optionalMember("ms", s.ms());
        optionalMember("firstMs", s.firstMs());
        optionalMember("wpm", s.wpm());
    }

    // Expects finite numbers: number() would write null for any other, even for a required member
    // such as "d". The callers check with isFinite and pass a sanitized copy where needed.
    void stat(const Stat &s) {
        name("n", true);
        integer(s.n);
        name("m", false);
        integer(s.m);
        name("d", false);
        number(s.d);
        optionalMember("low", s.low);
        optionalMember("fluency", s.fluency);
        optionalMember("targetHint", s.targetHint);
        optionalMember("nextAt", s.nextAt);
        optionalMember("intervalDays", s.intervalDays);
        optionalMember("lastGrade", s.lastGrade);
        name("h", false);
        push_back('[');
        for (std::size_t i = 0; i < s.h.size(); ++i) {
            if (i)
                push_back(',');
            push_back('{');
            seen(s.h[i]);
            push_back('}');
        }
        push_back(']');
    }

    void attempt(const Attempt &a) {
        name("id", true);
        text(a.id);
        name("unit", false);
        text(a.unit);
        name("skill", false);
        text(a.skill.rawValue());
        name("wpm", false);
        integer(a.wpm);
        name("acc", false);
        integer(a.acc);
        name("seconds", false);
        integer(a.seconds);
        name("at", false);
        // "at" is a required number for the reader, so a time that is not finite goes out as 0.0
        // and not as null.
        number(std::isfinite(a.at.sinceReference) ? a.at.sinceReference : 0.0);
        name("done", false);
        boolean(a.done);
    }

private:
    // During writing this is sized to the whole capacity, and the text fills only the part from
    // begin_ to at_. The bytes from at_ to end_ are filler until take() cuts them off.
    Out out_;
    char *begin_ = nullptr;
    char *at_ = nullptr;
    char *end_ = nullptr;

    void grow(std::size_t more) {
        // Taken as an offset before the resize, which may move the buffer and leave the old
        // pointers dangling.
        const std::size_t used = std::size_t(at_ - begin_);
        // With 200 bytes used and 100 more wanted, the candidates are 256, 300 and 400, so the
        // buffer grows to 400. Doubling keeps the number of times the text is copied small even
        // for a very long one.
        const std::size_t size = std::max({std::size_t(256), used + more, 2 * used});
        // It must be resize, not the container's reserve: bytes beyond the container's size may
        // not be written and would not be carried over by the next growth.
        out_.resize(static_cast<decltype(out_.size())>(size));
        begin_ = out_.data();
        at_ = begin_ + used;
        end_ = begin_ + size;
    }
};

} // namespace

namespace {

// Out is std::string or QByteArray; both come from this one function, so the two forms hold the
// same bytes.
template <class Out> Out progressOut(const Progress &p) {
    Writer<Out> w;
    // An estimate that saves most regrowth, not a limit. Ten rounds and one record with an 8-byte
    // reference and 3 sightings give 256 + 1280 + 8 + 160 + 288 = 1992 bytes. If the text turns
    // out longer, the writer grows.
    std::size_t size = 256 + p.history.size() * 128;
    for (const auto &[ref, stat] : p.memory)
        size += ref.size() + 160 + stat.h.size() * 96;
    w.reserve(size);
    w.raw("{");
    w.name("history", true);
    w.raw("[");
    for (std::size_t i = 0; i < p.history.size(); ++i) {
        if (i)
            w.raw(",");
        w.raw("{");
        w.attempt(p.history[i]);
        w.raw("}");
    }
    w.raw("]");
    w.name("memory", false);
    w.raw("{");
    bool first = true;
    for (const auto &[ref, stat] : p.memory) {
        w.key(ref, first);
        first = false;
        w.raw("{");
        // Only a record with a number that is not finite is copied and sanitized; the others are
        // written in place, without copying their sightings.
        if (isFinite(stat)) {
            w.stat(stat);
        } else {
            Stat clean = stat;
            sanitize(clean);
            w.stat(clean);
        }
        w.raw("}");
    }
    w.raw("}");
    // An absent nickname or start level is left out, and both readers accept that. The other four
    // members are written even when empty, because the readers require them.
    if (p.nickname) {
        w.name("nickname", false);
        w.text(*p.nickname);
    }
    if (p.startLevel) {
        w.name("startLevel", false);
        w.text(*p.startLevel);
    }
    w.name("baselineCpm", false);
    // The reader needs a number here, so a speed that is not finite is written as the unmeasured
    // one.
    w.number(std::isfinite(p.baselineCpm) ? p.baselineCpm : Progress::kUnmeasuredCpm);
    w.name("keyConfusions", false);
    w.raw("{");
    first = true;
    for (const auto &[pair, count] : p.keyConfusions) {
        w.key(pair, first);
        first = false;
        w.integer(count);
    }
    // Closes "keyConfusions" and the whole object.
    w.raw("}}");
    return w.take();
}

} // namespace

std::string progressText(const Progress &progress) {
    return progressOut<std::string>(progress);
}

QByteArray progressBytes(const Progress &progress) {
    return progressOut<QByteArray>(progress);
}

// The text has the same form as a record's value inside "memory", and statFromText reads it back.
std::string statText(const Stat &stat) {
    Writer<std::string> w;
    w.reserve(160 + stat.h.size() * 96);
    w.raw("{");
    if (isFinite(stat)) {
        w.stat(stat);
    } else {
        Stat clean = stat;
        sanitize(clean);
        w.stat(clean);
    }
    w.raw("}");
    return w.take();
}

// False means that the writer would change the record: its text then comes from a sanitized copy
// and does not read back as this record.
bool finiteNumbers(const Stat &stat) {
    return isFinite(stat);
}

// ---- Reading quickly

namespace {

namespace q = quick;

// Each reader gives false where it gives up; what it filled in is then of no use.

bool quickSeen(q::Element e, Seen &s) {
    if (e.type() != q::Type::OBJECT)
        return false;
    // One bit for each member already read: 0 to 3 are the required ones, 4 to 6 the optional
    // ones. It serves both to find repeated keys and to check at the end that nothing is missing.
    unsigned seen = 0;
    // Collected apart because Seen takes these three through setters, not as plain members.
    std::optional<std::int32_t> ms, firstMs, wpm;
    q::Unknown unknown;
    for (const auto field : simdjson::dom::object(e)) {
        const std::string_view key = field.key;
        const q::Element v = field.value;
        unsigned bit;
        bool ok;
        if (key == "at") {
            bit = 0, ok = q::number(v, s.at);
        } else if (key == "hint") {
            bit = 1, ok = q::wholeNumber(v, s.hint);
        } else if (key == "errs") {
            bit = 2, ok = q::wholeNumber(v, s.errs);
        } else if (key == "skipped") {
            bit = 3, ok = q::boolean(v, s.skipped);
        } else if (key == "ms") {
            bit = 4, ok = q::optional(v, ms);
        } else if (key == "firstMs") {
            bit = 5, ok = q::optional(v, firstMs);
        } else if (key == "wpm") {
            bit = 6, ok = q::optional(v, wpm);
        } else {
            // An unknown key does not end the quick reading by itself, only when `unknown` refuses
            // it. It has no bit, so it skips the check below.
            if (!unknown.take(key, v))
                return false;
            continue;
        }
        // A second "hint", for example, finds bit 1 already set. The strict reader then reports
        // the repeated key.
        if (!ok || (seen & (1u << bit)))
            return false;
        seen |= 1u << bit;
    }
    // Set after the loop, so that an absent member also ends up as empty in the record.
    s.setMs(ms);
    s.setFirstMs(firstMs);
    s.setWpm(wpm);
    // 0xf covers bits 0 to 3, so "at", "hint", "errs" and "skipped" must all have come, in
    // whatever order; the rest may be missing.
    return (seen & 0xfu) == 0xfu;
}

// Works like quickSeen, with bits 0 to 3 for the required "n", "m", "d" and "h" and bits 4 to 9
// for the optional members.
bool quickStat(q::Element e, Stat &s) {
    if (e.type() != q::Type::OBJECT)
        return false;
    unsigned seen = 0;
    q::Unknown unknown;
    for (const auto field : simdjson::dom::object(e)) {
        const std::string_view key = field.key;
        const q::Element v = field.value;
        unsigned bit;
        bool ok;
        if (key == "n") {
            bit = 0, ok = q::wholeNumber(v, s.n);
        } else if (key == "m") {
            bit = 1, ok = q::wholeNumber(v, s.m);
        } else if (key == "d") {
            bit = 2, ok = q::number(v, s.d);
        } else if (key == "h") {
            // The kind is tested before the cast, because simdjson throws when an element is cast
            // to a kind it is not.
            bit = 3, ok = v.type() == q::Type::ARRAY;
            if (ok) {
                const auto list = simdjson::dom::array(v);
                s.h.clear();
                s.h.reserve(list.size());
                for (const q::Element item : list) {
                    // Each sighting is read straight into its place in the list. One that fails
                    // stays there half filled, which does no harm as the whole record is then
                    // dropped.
                    if (!quickSeen(item, s.h.emplace_back()))
                        return false;
                }
            }
        } else if (key == "low") {
            bit = 4, ok = q::optional(v, s.low);
        } else if (key == "fluency") {
            bit = 5, ok = q::optional(v, s.fluency);
        } else if (key == "targetHint") {
            bit = 6, ok = q::optional(v, s.targetHint);
        } else if (key == "nextAt") {
            bit = 7, ok = q::optional(v, s.nextAt);
        } else if (key == "intervalDays") {
            bit = 8, ok = q::optional(v, s.intervalDays);
        } else if (key == "lastGrade") {
            bit = 9, ok = q::optional(v, s.lastGrade);
        } else {
            if (!unknown.take(key, v))
                return false;
            continue;
        }
        if (!ok || (seen & (1u << bit)))
            return false;
        seen |= 1u << bit;
    }
    return (seen & 0xfu) == 0xfu;
}

bool quickAttempt(q::Element e, Attempt &a) {
    if (e.type() != q::Type::OBJECT)
        return false;
    unsigned seen = 0;
    q::Unknown unknown;
    for (const auto field : simdjson::dom::object(e)) {
        const std::string_view key = field.key;
        const q::Element v = field.value;
        unsigned bit;
        bool ok;
        if (key == "id") {
            bit = 0, ok = q::text(v, a.id);
        } else if (key == "unit") {
            bit = 1, ok = q::text(v, a.unit);
        } else if (key == "skill") {
            bit = 2, ok = v.type() == q::Type::STRING;
            if (ok) {
                // A skill that fromRaw does not know ends the quick reading, and the strict reader
                // has the last word on it.
                const auto skill = Skill::fromRaw(std::string_view(v));
                ok = skill.has_value();
                if (ok)
                    a.skill = *skill;
            }
        } else if (key == "wpm") {
            bit = 3, ok = q::wholeNumber(v, a.wpm);
        } else if (key == "acc") {
            bit = 4, ok = q::wholeNumber(v, a.acc);
        } else if (key == "seconds") {
            bit = 5, ok = q::wholeNumber(v, a.seconds);
        } else if (key == "at") {
            bit = 6, ok = q::number(v, a.at.sinceReference);
        } else if (key == "done") {
            bit = 7, ok = q::boolean(v, a.done);
        } else {
            if (!unknown.take(key, v))
                return false;
            continue;
        }
        if (!ok || (seen & (1u << bit)))
            return false;
        seen |= 1u << bit;
    }
    // The eight members hold bits 0 to 7 and each one is required, so the set must be exactly
    // 0xff.
    return seen == 0xffu;
}

// Reads an object into a map, with `read` filling one value. It is used both for the item records
// and for the key confusions.
template <class Value, class Read>
bool quickMap(q::Element e, std::map<std::string, Value> &out, Read read) {
    if (e.type() != q::Type::OBJECT)
        return false;
    out.clear();
    for (const auto field : simdjson::dom::object(e)) {
        const std::string_view key = field.key;
        // A new value for each member, so an optional field missing from one record cannot keep
        // what the record before it held.
        Value value{};
        if (!read(field.value, value))
            return false;
        // The writer sends the keys in order: most go in at the end.
        if (out.empty() || out.rbegin()->first < key) {
            // A key above the last one cannot be a repeat, and the hint at the end spares the
            // search. After "a" and "c", a "b" takes the branch below, where the failed insertion
            // of a repeated key is noticed.
            out.emplace_hint(out.end(), key, std::move(value));
        } else if (!out.emplace(key, std::move(value)).second) {
            return false; // a repeated key
        }
    }
    return true;
}

// The top object, by the same scheme as the records. Any failure further down comes up through
// here as false, and the caller throws the partly filled progress away.
bool quickProgress(q::Element e, Progress &p) {
    if (e.type() != q::Type::OBJECT)
        return false;
    unsigned seen = 0;
    q::Unknown unknown;
    for (const auto field : simdjson::dom::object(e)) {
        const std::string_view key = field.key;
        const q::Element v = field.value;
        unsigned bit;
        bool ok;
        if (key == "history") {
            bit = 0, ok = v.type() == q::Type::ARRAY;
            if (ok) {
                const auto list = simdjson::dom::array(v);
                p.history.clear();
                p.history.reserve(list.size());
                for (const q::Element item : list)
                    if (!quickAttempt(item, p.history.emplace_back()))
                        return false;
            }
        } else if (key == "memory") {
            bit = 1, ok = quickMap(v, p.memory, quickStat);
        } else if (key == "baselineCpm") {
            bit = 2, ok = q::number(v, p.baselineCpm);
        } else if (key == "keyConfusions") {
            bit = 3, ok = quickMap(v, p.keyConfusions, [](q::Element n, std::int64_t &count) {
                         return q::wholeNumber(n, count);
                     });
        } else if (key == "nickname") {
            bit = 4, ok = q::optional(v, p.nickname);
        } else if (key == "startLevel") {
            bit = 5, ok = q::optional(v, p.startLevel);
        } else {
            if (!unknown.take(key, v))
                return false;
            continue;
        }
        if (!ok || (seen & (1u << bit)))
            return false;
        seen |= 1u << bit;
    }
    // Bits 4 and 5, the nickname and the start level, may be missing; the other four members may
    // not.
    return (seen & 0xfu) == 0xfu;
}

} // namespace

// ---- Reading

namespace {

// One record's members as they came, scalars as JSON values; a nested value other than a
// record's list of sightings is kept as an empty container of its kind (its content is not
// needed to read or to refuse the record). Keys are never repeated here: the reader refuses a
// repeated key before it gets this far.
struct Flat {
    struct Member {
        std::string key;
        Json value;
        int list = -1; // the index in `lists` when the member is a list of records
    };
    struct Element {
        Json value; // a scalar, or an empty container
        // The index in `records` when the element is an object, else -1 and `value` holds it.
        int record = -1;
    };
    std::vector<Member> members;
    // Lists and records are pooled across records: only the first `listCount` and
    // `recordCount` are in use.
    std::vector<std::vector<Element>> lists;
    // Only the outer Flat uses its pools: a sighting's own Flat keeps just `members`, since a
    // container inside a sighting is not opened.
    std::vector<Flat> records;
    std::size_t listCount = 0;
    std::size_t recordCount = 0;

    // Resets the two counts but leaves the pooled lists and records in place, so the next item
    // reuses their memory.
    void clear() {
        members.clear();
        listCount = recordCount = 0;
    }

    // Gives an index and not a pointer, because a later addition to the pool may move the lists.
    // The slot may still hold an earlier record's elements, so it is cleared first.
    int addList() {
        if (listCount == lists.size())
            lists.emplace_back();
        lists[listCount].clear();
        return static_cast<int>(listCount++);
    }
    int addRecord() {
        if (recordCount == records.size())
            records.emplace_back();
        records[recordCount].clear();
        return static_cast<int>(recordCount++);
    }

    // Gives null for a missing key. The pointer holds only until `members` changes.
    const Member *find(std::string_view key) const {
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (it->key == key)
                return &*it;
        return nullptr;
    }
};

// Reads a record's `jsonFields` from a Flat, with the rules of foundation::json::FieldReader.
class FlatReader {
public:
    // Keeps a reference only, so the Flat must outlive the reader and stay unchanged while it is
    // read.
    explicit FlatReader(const Flat &flat) : flat_(flat) {}

    template <class T> void required(std::string_view key, T &member) const {
        const Flat::Member *m = flat_.find(key);
        if (!m)
            throw ReadError(std::string(key), "missing");
        at(key, [&] { read(*m, member); });
    }
    // A missing key leaves `member` as the caller set it up.
    template <class T> void optional(std::string_view key, T &member) const {
        if (const Flat::Member *m = flat_.find(key))
            at(key, [&] { read(*m, member); });
    }

private:
    template <class T> void read(const Flat::Member &m, T &member) const {
        if constexpr (std::same_as<T, std::vector<Seen>>) {
            // Only a member that came as a list of records is read from the pools. Anything else,
            // a scalar or an empty container, goes to the general reader below and meets its usual
            // rules.
            if (m.list >= 0) {
                member = readList(flat_.lists[static_cast<std::size_t>(m.list)]);
                return;
            }
        }
        foundation::json::readValue(m.value, member);
    }

    std::vector<Seen> readList(const std::vector<Flat::Element> &elements) const {
        std::vector<Seen> out;
        out.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            try {
                const Flat::Element &e = elements[i];
                if (e.record < 0) {
                    // A scalar or an array where a sighting should be; an error from the general
                    // reader gets the element's index below.
                    out.push_back(foundation::json::read<Seen>(e.value));
                } else {
                    // The fields are read into a plain struct first, and the sighting is then
                    // built from them in one go.
                    kqtyping::detail::SeenFields seen;
                    FlatReader inner(flat_.records[static_cast<std::size_t>(e.record)]);
                    jsonFields(inner, seen);
                    out.emplace_back(seen.at, seen.hint, seen.errs, seen.skipped, seen.ms,
                                     seen.firstMs, seen.wpm);
                }
            } catch (const ReadError &error) {
                // An error gathers its path on the way out. For a bad "hint" in the third sighting
                // that is "hint", then 2, then "h", and last the item's key, added when the record
                // closes.
                throw error.within(i);
            }
        }
        return out;
    }

    template <class F> static void at(std::string_view key, F &&read) {
        try {
            read();
        } catch (const ReadError &e) {
            throw e.within(key);
        }
    }

    const Flat &flat_;
};

// Builds a small tree of one value from parse events.
class TreeBuilder {
public:
    // Must be called before each new value, or the old root and an old key would show through.
    void clear() {
        root_ = Json();
        stack_.clear();
        pendingKey_.clear();
    }
    // True once each container that was opened has been closed. It is also true before the first
    // one is opened, so it tells something only after an end().
    bool done() const { return stack_.empty(); }
    Json &root() { return root_; }

    void value(Json v) { *slot() = std::move(v); }
    void startObject() { open(Json::object()); }
    void startArray() { open(Json::array()); }
    // Holds for the next value only by position: a following value or container in an object goes
    // under the last key given.
    void key(std::string k) { pendingKey_ = std::move(k); }
    void end() { stack_.pop_back(); }

private:
    // Finds where the next value goes: the root when nothing is open, a new last element in an
    // array, or the member under the pending key in an object.
    Json *slot() {
        if (stack_.empty())
            return &root_;
        Json &top = *stack_.back();
        if (top.is_array()) {
            top.push_back(Json());
            // The pointer may later lie on stack_. It stays good because nothing is added to a
            // container while one of its children is open, so its elements do not move in that
            // time.
            return &top.back();
        }
        return &top[pendingKey_];
    }
    void open(Json container) {
        Json *s = slot();
        *s = std::move(container);
        stack_.push_back(s);
    }

    Json root_;
    std::vector<Json *> stack_;
    std::string pendingKey_;
};

// Takes the parser's events and fills `progress` as they come, so the JSON of only one item or one
// round is held at a time. `state_` says what an event means, and `stack_` remembers the outer
// states. A callback that returns false stops the parse, with the reason in `failure`.
class ProgressReader final : public nlohmann::json_sax<Json> {
public:
    Progress progress;
    // Errors are stored here instead of being thrown through the parser. Whoever runs the parse
    // must look at it afterwards.
    std::exception_ptr failure;

    ProgressReader() = default;
    // Reads one item record, as if it stood in "memory" under `key`.
    explicit ProgressReader(std::string key) : state_(State::memory), key_(std::move(key)) {}

    // To be called after parsing the whole progress. A stored error goes first, since after a
    // stopped parse the missing keys would only be a consequence. It does not suit a single
    // record, which has none of these keys.
    void finish() const {
        if (failure)
            std::rethrow_exception(failure);
        for (const char *key : {"history", "memory", "baselineCpm", "keyConfusions"})
            if (!seen_.contains(key))
                throw ReadError("\"" + std::string(key) + "\" is missing");
    }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return scalar(Json(v)); }
    bool string(string_t &v) override { return scalar(Json(std::move(v))); }
    bool binary(binary_t &) override { return fail(ReadError("unexpected binary value")); }
    bool start_object(std::size_t) override {
        // Done even inside a skipped value, because end_object and end_array lower the depth for
        // each container alike.
        openKeys();
        return open(true);
    }
    bool start_array(std::size_t) override {
        openKeys();
        return open(false);
    }
    bool end_object() override {
        --depth_;
        return close();
    }
    bool end_array() override {
        --depth_;
        return close();
    }
    bool key(string_t &k) override {
        // Comes before the test for skipping, so a repeated key is refused even inside a value
        // whose content is otherwise ignored.
        if (repeated(k))
            return fail(ReadError(k, "repeated key"));
        if (skip_ > 0)
            return true;
        // Keys inside a round belong to its tree. Elsewhere the key is kept until its value
        // arrives and decides what to do with it.
        if (state_ == State::attempt) {
            tree_.key(std::move(k));
            return true;
        }
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &e) override {
        // Malformed text thus reaches the caller as a ReadError like any other refusal.
        failure = std::make_exception_ptr(ReadError(e.what()));
        return false;
    }

private:
    // Where the parser is: the state is that of the innermost open container.
    enum class State { root, top, history, attempt, memory, stat, seenList, seen, confusions };

    bool fail(const ReadError &e) {
        failure = std::make_exception_ptr(e);
        return false;
    }

    // Keys already read in each open container, innermost at depth_ - 1; the lists are reused.
    // The large objects (the top, "memory" and "keyConfusions") are looked up in what they
    // have read instead.
    void openKeys() {
        // The list at each depth is cleared and used again by the next container there, which
        // saves allocations over many sightings.
        if (depth_ == keys_.size())
            keys_.emplace_back();
        keys_[depth_++].clear();
    }
    bool repeated(const std::string &k) {
        // While skipping, state_ is still that of the container around the skipped value, so its
        // lookup would compare with the wrong keys.
        if (skip_ == 0) {
            switch (state_) {
            case State::top:
                // These three lookups work only because each value is entered before the next key
                // arrives: seen_ is filled when the value starts, "memory" when the record closes.
                return seen_.contains(k);
            case State::memory:
                return progress.memory.contains(k);
            case State::confusions:
                return progress.keyConfusions.contains(k);
            default:
                break;
            }
        }
        // A linear search is enough here, as the records have few members. The key is copied
        // because the caller may move it away afterwards.
        std::vector<std::string> &keys = keys_[depth_ - 1];
        if (std::find(keys.begin(), keys.end(), k) != keys.end())
            return true;
        keys.push_back(k);
        return false;
    }

    // Runs one step and turns a ReadError or an nlohmann exception into a stored failure and
    // false. Other exceptions, such as a failed allocation, pass through.
    template <class F> bool guarded(F &&step) {
        try {
            step();
            return true;
        } catch (const ReadError &e) {
            return fail(e);
        } catch (const nlohmann::json::exception &e) {
            return fail(ReadError(e.what()));
        }
    }

    bool scalar(Json v) {
        if (skip_ > 0)
            return true;
        return guarded([&] {
            using namespace masteryv2::jsonread;
            switch (state_) {
            case State::root:
                throw ReadError("\"progress\": expected an object");
            case State::top:
                // Noted for unknown keys too, so that repeating one of them is also refused.
                seen_.insert(key_);
                if (key_ == "history")
                    throw ReadError("\"history\": expected a list");
                if (key_ == "memory" || key_ == "keyConfusions")
                    throw ReadError("\"" + key_ + "\": expected an object");
                // Null empties the nickname or the start level. A key that matches none of the
                // three is ignored.
                if (key_ == "nickname")
                    progress.nickname =
                        v.is_null() ? std::nullopt : std::optional(text(v, "nickname"));
                else if (key_ == "startLevel")
                    progress.startLevel =
                        v.is_null() ? std::nullopt : std::optional(text(v, "startLevel"));
                else if (key_ == "baselineCpm")
                    progress.baselineCpm = number(v, "baselineCpm");
                return;
            case State::history:
                // A bare value in place of a round goes to the same function as a whole round,
                // which decides about it.
                progress.history.push_back(attemptFromJson(v));
                return;
            case State::attempt:
                tree_.value(std::move(v));
                return;
            case State::memory:
                progress.memory.insert_or_assign(key_, foundation::json::read<Stat>(v));
                return;
            case State::stat:
                // Only collected here. The members may come in any order, so the record is put
                // together when its object closes.
                stat_.members.push_back({key_, std::move(v), -1});
                return;
            case State::seenList:
                // The last list in use is the one being filled, since a record opens at most one.
                stat_.lists[stat_.listCount - 1].push_back({std::move(v), -1});
                return;
            case State::seen:
                stat_.records[stat_.recordCount - 1].members.push_back({key_, std::move(v), -1});
                return;
            case State::confusions:
                progress.keyConfusions.insert_or_assign(key_, integer(v, "keyConfusions"));
                return;
            }
        });
    }

    bool open(bool object) {
        if (skip_ > 0) {
            // Counts the containers open within the skipped value. For an ignored [[1]] it goes to
            // 1 and 2 and back to 1 and 0, and normal reading then goes on.
            ++skip_;
            return true;
        }
        return guarded([&] {
            const State parent = state_;
            // Left empty when the container's content is not needed; the value is then skipped.
            std::optional<State> next;
            switch (parent) {
            case State::root:
                if (!object)
                    throw ReadError("\"progress\": expected an object");
                next = State::top;
                break;
            case State::top:
                seen_.insert(key_);
                if (key_ == "history") {
                    if (object)
                        throw ReadError("\"history\": expected a list");
                    progress.history.clear();
                    next = State::history;
                } else if (key_ == "memory" || key_ == "keyConfusions") {
                    if (!object)
                        throw ReadError("\"" + key_ + "\": expected an object");
                    if (key_ == "memory") {
                        progress.memory.clear();
                        next = State::memory;
                    } else {
                        progress.keyConfusions.clear();
                        next = State::confusions;
                    }
                } else if (key_ == "nickname" || key_ == "startLevel" || key_ == "baselineCpm") {
                    // Known single values are refused as containers. An unknown key passes with
                    // `next` empty, so its content is skipped.
                    throw ReadError("\"" + key_ + "\": expected a single value");
                }
                break;
            case State::history:
                tree_.clear();
                object ? tree_.startObject() : tree_.startArray();
                next = State::attempt;
                break;
            case State::attempt:
                object ? tree_.startObject() : tree_.startArray();
                // A container within a round keeps the same state but still needs its own entry,
                // because close() takes one off for each container. The return avoids the common
                // push below.
                stack_.push_back(State::attempt);
                return;
            case State::memory:
                if (!object)
                    throw ReadError(key_, "expected an object");
                stat_.clear();
                // Kept apart because key_ is overwritten by the record's own member names before
                // the record is finished.
                statKey_ = key_;
                next = State::stat;
                break;
            case State::stat:
                // Only an array under "h" is opened. Any other container is noted as an empty one
                // of its kind, which is enough for a wrong kind under a known key to be seen
                // later.
                if (key_ == "h" && !object) {
                    stat_.members.push_back({key_, Json(), stat_.addList()});
                    next = State::seenList;
                } else {
                    stat_.members.push_back({key_, object ? Json::object() : Json::array(), -1});
                }
                break;
            case State::seenList:
                if (object) {
                    const int record = stat_.addRecord();
                    // The element holds the index of the pooled record that the next events will
                    // fill.
                    stat_.lists[stat_.listCount - 1].push_back({Json(), record});
                    next = State::seen;
                } else {
                    stat_.lists[stat_.listCount - 1].push_back({Json::array(), -1});
                }
                break;
            case State::seen:
                stat_.records[stat_.recordCount - 1].members.push_back(
                    {key_, object ? Json::object() : Json::array(), -1});
                break;
            case State::confusions:
                throw ReadError(key_, "expected a whole number");
            }
            if (!next) {
                // Nothing is pushed on stack_ for a skipped value, and close() matches this by
                // returning early while skip_ is above 0.
                skip_ = 1; // a value whose content is not needed
                return;
            }
            stack_.push_back(state_);
            state_ = *next;
        });
    }

    bool close() {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        return guarded([&] {
            const State closing = state_;
            // Goes back to the parent's state first; what follows depends on the state that was
            // just left.
            state_ = stack_.back();
            stack_.pop_back();
            if (closing == State::attempt) {
                tree_.end();
                // The tree is complete only when the round's own container closes. An inner one
                // leaves outer containers open, and the reading of the round goes on.
                if (tree_.done())
                    progress.history.push_back(attemptFromJson(tree_.root()));
                else
                    state_ = State::attempt; // an inner container of the attempt closed
            } else if (closing == State::stat) {
                Stat stat;
                // Runs the record through the same jsonFields list as any other reader of it, with
                // the collected members in place of a JSON tree.
                FlatReader reader(stat_);
                try {
                    jsonFields(reader, stat);
                } catch (const ReadError &e) {
                    throw e.within(statKey_);
                }
                progress.memory.insert_or_assign(statKey_, std::move(stat));
            }
        });
    }

    State state_ = State::root;
    std::vector<State> stack_;
    // The last key read outside a round. When one record is read alone, it starts as the key given
    // to the constructor.
    std::string key_;
    std::string statKey_;
    // The keys met in the top object, used to find repeats and, in finish(), missing members.
    std::set<std::string> seen_;
    int skip_ = 0;
    Flat stat_;
    TreeBuilder tree_;
    std::vector<std::vector<std::string>> keys_;
    // The number of open containers, skipped ones included, so it can be larger than the size of
    // stack_.
    std::size_t depth_ = 0;
};

Stat strictStat(std::string_view text) {
    // The record is filed in "memory" under this made-up key, looked up again below. The same word
    // shows up in the path of an error within the record.
    ProgressReader reader(std::string("item"));
    const bool ok = Json::sax_parse(text, &reader);
    // The stored error comes first because it says where and why; the general messages below are
    // for when there is none.
    if (reader.failure)
        std::rethrow_exception(reader.failure);
    if (!ok)
        throw ReadError("the item record does not read");
    auto found = reader.progress.memory.find("item");
    if (found == reader.progress.memory.end())
        throw ReadError("the item record does not read");
    return std::move(found->second);
}

Progress strictProgress(std::string_view text) {
    ProgressReader reader;
    const bool ok = Json::sax_parse(text, &reader);
    // When there is a stored failure this is passed over, and finish() throws that more exact
    // error.
    if (!ok && !reader.failure)
        throw ReadError("the progress does not read");
    reader.finish();
    return std::move(reader.progress);
}

} // namespace

kqtyping::Stat statFromText(std::string_view text) {
    // simdjson, too, takes NUL bytes after a document for its end.
    foundation::json::refuseNul(text);
    if (const auto root = quick::parse(quick::threadParser(), text)) {
        // Lives only inside the quick attempt, so a half-filled record is dropped and the strict
        // reader starts from nothing.
        Stat stat;
        if (quickStat(*root, stat))
            return stat;
    }
    return strictStat(text);
}

namespace {

// From simdjson's reading of `text` where there is one and it is sure of it; else the strict way.
Progress progressFrom(std::optional<q::Element> root, std::string_view text) {
    // Empty when simdjson could not parse the text. The strict reader then goes over it as well,
    // and its error is the one the caller sees.
    if (root) {
        Progress progress;
        if (quickProgress(*root, progress))
            return progress;
    }
    return strictProgress(text);
}

// `padded` tells the parser that the caller's buffer has spare bytes after the text.
Progress progressRead(std::string_view text, bool padded) {
    foundation::json::refuseNul(text);
    // The thread's parser: a pass runs on a pool thread, which keeps the buffers (a few times the
    // text) for the next pass until it ends after a while idle. A parser made afresh would fault
    // in every page of them again, which costs more than the reading itself.
    return progressFrom(quick::parse(quick::threadParser(), text, padded), text);
}

} // namespace

// simdjson may load up to SIMDJSON_PADDING bytes past the end of the text, so the spare room asked
// of callers must not be smaller than that.
static_assert(kTextPadding >= simdjson::SIMDJSON_PADDING);

Progress progressFromText(std::string_view text) {
    return progressRead(text, false);
}

// The buffer behind `text` must go on for at least kTextPadding readable bytes after its end. For
// any other text use progressFromText.
Progress progressFromPaddedText(std::string_view text) {
    return progressRead(text, true);
}

// `parsed` must come from this same `text`, which is used for the NUL check and for the strict
// reading if the quick one gives up. The document has to live until the call returns, since its
// elements point into it.
Progress progressFromParsedText(const simdjson::dom::document &parsed, std::string_view text) {
    foundation::json::refuseNul(text);
    return progressFrom(parsed.root(), text);
}

} // namespace apptypes

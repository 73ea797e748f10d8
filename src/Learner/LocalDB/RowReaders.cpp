/*
 * Turns one JSON text into a mastery-log entry by two routes. readLogEntry first tries
 * quickLogEntry, which takes only an object holding each of the six known members once and with a
 * fitting type. On anything else it gives the same text to LogEntryReader, a set of parse
 * callbacks that has the last word. The callbacks share the nesting depth, the current top-level
 * key and two bit sets, for members read well and members last seen with a wrong value. The quick
 * route may refuse too much, but it must not accept what the other would refuse.
 */
#include "Learner/LocalDB/RowReaders.h"

#include "Learner/AppTypes/QuickJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace localdb {

namespace {

using Json = nlohmann::json;

// Parse events of one mastery-log entry: the six members at the top, anything under other keys
// skipped; the last of repeated members wins, as in a tree.
class LogEntryReader final : public nlohmann::json_sax<Json> {
public:
    masteryv2::MasteryLogEntry entry;

    // Asked after the parse: the top object must be closed and each of the six members must have
    // ended on a good value.
    bool complete() const { return !failed_ && depth_ == 0 && seen_ == kAll && bad_ == 0; }

    bool null() override { return member(Kind::null); }
    bool boolean(bool v) override {
        if (skipping())
            return true;
        if (key_ == Key::isManual) {
            entry.isManual = v;
            return mark();
        }
        return member(Kind::other);
    }
    bool number_integer(number_integer_t v) override { return whole(double(v), v, true); }
    bool number_unsigned(number_unsigned_t v) override {
        // A value above the 64-bit signed range is clamped only for the integer argument. `at`
        // still gets the real value from the first argument, while the last one keeps a level from
        // taking the clamped number.
        return whole(double(v),
                     v <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                         ? std::int64_t(v)
                         : std::numeric_limits<std::int64_t>::max(),
                     v <= std::uint64_t(std::numeric_limits<int>::max()));
    }
    bool number_float(number_float_t v, const string_t &) override {
        if (skipping())
            return true;
        if (key_ == Key::at) {
            entry.at = masteryv2::Date{std::isfinite(v) ? v : 0.0};
            return mark();
        }
        // A level written as 3.0 is taken as 3, while 3.5 is refused. The range is checked before
        // the cast because converting a double outside int is undefined.
        if (key_ == Key::fromLevel || key_ == Key::toLevel) {
            // Whole numbers only, within an int.
            if (!std::isfinite(v) || std::trunc(v) != v ||
                v < double(std::numeric_limits<int>::min()) ||
                v > double(std::numeric_limits<int>::max()))
                return bad();
            (key_ == Key::fromLevel ? entry.fromLevel : entry.toLevel) = int(v);
            return mark();
        }
        return member(Kind::other);
    }
    bool string(string_t &v) override {
        if (skipping())
            return true;
        if (key_ == Key::id) {
            entry.id = std::move(v);
            return mark();
        }
        if (key_ == Key::reason) {
            entry.reason = foundation::SharedText(v);
            return mark();
        }
        return member(Kind::other);
    }
    bool binary(binary_t &) override { return fail(); }
    bool start_object(std::size_t) override { return open(); }
    // The top value must be an object, so an array at depth 0 stops the parse.
    bool start_array(std::size_t) override {
        if (depth_ == 0)
            return fail();
        return open();
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t &k) override {
        // Keys of nested objects are ignored. Otherwise an "id" inside an unknown member would be
        // taken for the entry's own.
        if (depth_ == 1)
            key_ = keyOf(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &) override {
        return fail();
    }

private:
    // The order gives each member its bit in `seen_` and `bad_`. `other` comes last, outside kAll,
    // and must never reach mark() or bad().
    enum class Key { id, at, fromLevel, toLevel, reason, isManual, other };
    enum class Kind { null, other };
    static constexpr unsigned kAll = (1u << 6) - 1;

    static Key keyOf(const std::string &k) {
        if (k == "id")
            return Key::id;
        if (k == "at")
            return Key::at;
        if (k == "fromLevel")
            return Key::fromLevel;
        if (k == "toLevel")
            return Key::toLevel;
        if (k == "reason")
            return Key::reason;
        if (k == "isManual")
            return Key::isManual;
        return Key::other;
    }

    // Depth 1 is inside the top object; anything deeper belongs to a nested value and is passed
    // over.
    bool skipping() const { return depth_ > 1; }
    bool fail() {
        failed_ = true;
        return false;
    }
    // The last value decides: {"at": "x", "at": 5} first sets the bad bit for `at`, then clears it
    // here and counts as read. In the reverse order bad() withdraws the seen bit and the entry is
    // refused.
    bool mark() {
        seen_ |= 1u << unsigned(key_);
        bad_ &= ~(1u << unsigned(key_));
        return true;
    }
    // The member holds a value of the wrong type; a later repeat of it may still mend that.
    bool bad() {
        seen_ &= ~(1u << unsigned(key_));
        bad_ |= 1u << unsigned(key_);
        return true;
    }
    // A value the member's type does not take; fine under an unknown key.
    bool member(Kind) {
        if (skipping())
            return true;
        // A bare value in place of the top object ends the parse; at depth 1 a misfit only marks
        // its member, since a repeat may follow.
        if (depth_ == 0)
            return fail();
        return key_ == Key::other ? true : bad();
    }
    bool whole(double asReal, std::int64_t v, bool fitsInt) {
        if (skipping())
            return true;
        if (key_ == Key::at) {
            entry.at = masteryv2::Date{asReal};
            return mark();
        }
        if (key_ == Key::fromLevel || key_ == Key::toLevel) {
            if (!fitsInt || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max())
                return bad();
            (key_ == Key::fromLevel ? entry.fromLevel : entry.toLevel) = int(v);
            return mark();
        }
        return member(Kind::other);
    }
    bool open() {
        if (depth_ == 1 && key_ != Key::other)
            bad(); // a known member holds a single value
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    // 0 outside the top object, 1 among its members; raised and lowered for arrays as well as
    // objects.
    int depth_ = 0;
    Key key_ = Key::other;
    unsigned seen_ = 0;
    unsigned bad_ = 0;
    bool failed_ = false;
};

namespace q = apptypes::quick;

// The same through simdjson; false where it gives up (a repeated or mistyped member, which the
// reader above may still take).
bool quickLogEntry(std::string_view text, masteryv2::MasteryLogEntry &entry) {
    const auto root = q::parse(q::threadParser(), text);
    if (!root || root->type() != q::Type::OBJECT)
        return false;
    unsigned seen = 0;
    for (const auto field : simdjson::dom::object(*root)) {
        const std::string_view key = field.key;
        const q::Element v = field.value;
        // The bits follow the order of LogEntryReader::Key.
        unsigned bit;
        bool ok;
        if (key == "id") {
            bit = 0, ok = q::text(v, entry.id);
        } else if (key == "at") {
            bit = 1, ok = q::number(v, entry.at.sinceReference);
        } else if (key == "fromLevel") {
            bit = 2, ok = q::wholeNumber(v, entry.fromLevel);
        } else if (key == "toLevel") {
            bit = 3, ok = q::wholeNumber(v, entry.toLevel);
        } else if (key == "reason") {
            bit = 4, ok = v.type() == q::Type::STRING;
            if (ok)
                entry.reason = foundation::SharedText(std::string_view(v));
        } else if (key == "isManual") {
            bit = 5, ok = q::boolean(v, entry.isManual);
        } else {
            continue; // anything under another key, repeats included, is skipped
        }
        // A repeat is given up rather than resolved here, so that the rule of the last value
        // winning lives in one place.
        if (!ok || (seen & (1u << bit)))
            return false;
        seen |= 1u << bit;
    }
    return seen == 0x3fu;
}

} // namespace

std::optional<masteryv2::MasteryLogEntry> readLogEntry(std::string_view text) {
    // Both readers take a NUL for the end of the text.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    // A failed quick read may leave this partly filled. The second reader fills an entry of its
    // own, so nothing of the first attempt gets through.
    masteryv2::MasteryLogEntry entry;
    if (quickLogEntry(text, entry))
        return entry;
    LogEntryReader reader;
    // The parse also fails on text after the object's end.
    if (!Json::sax_parse(text, &reader) || !reader.complete())
        return std::nullopt;
    // A member of a local is not moved on return by itself; without the move the entry would be
    // copied.
    return std::move(reader.entry);
}

} // namespace localdb

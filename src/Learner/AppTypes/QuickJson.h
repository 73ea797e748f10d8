#pragma once
// The large JSON texts of a load and a synchronisation pass read through simdjson's document
// model, many times faster than the strict streaming readers. A quick reader accepts only what
// the strict reader accepts and reads it to the same values; on anything it is not sure of (a
// repeated key, a wrong type, a number simdjson does not take, a BOM) it gives up, and the caller
// reads the text the strict way, which decides and words the failure.

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace apptypes::quick {

using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// This thread's parser, for texts read one after another on it; its buffers grow to the largest
// text read and are freed when the thread ends.
simdjson::dom::parser &threadParser();

// The root of `text`, or nothing when simdjson does not read it. A `padded` text is followed by
// at least `simdjson::SIMDJSON_PADDING` bytes that may be looked at: it is read in place, not
// copied first.
std::optional<Element> parse(simdjson::dom::parser &parser, std::string_view text,
                             bool padded = false);

// A whole number as the strict reader takes one: an integer within 64 bits, or a real without
// a fraction within them.
inline bool wholeNumber(Element e, std::int64_t &out) {
    switch (e.type()) {
    case Type::INT64:
        out = std::int64_t(e);
        return true;
    case Type::DOUBLE: {
        const double d = double(e);
        // 2^63 is the first double past the range.
        if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return false;
        out = std::int64_t(d);
        return true;
    }
    default: // UINT64 holds only values past the signed range
        return false;
    }
}

inline bool wholeNumber(Element e, int &out) {
    std::int64_t n = 0;
    if (!wholeNumber(e, n) || n < std::numeric_limits<int>::min() ||
        n > std::numeric_limits<int>::max())
        return false;
    out = int(n);
    return true;
}

inline bool number(Element e, double &out) {
    switch (e.type()) {
    case Type::INT64:
        out = double(std::int64_t(e));
        return true;
    case Type::UINT64:
        out = double(std::uint64_t(e));
        return true;
    case Type::DOUBLE:
        out = double(e);
        return true;
    default:
        return false;
    }
}

inline bool boolean(Element e, bool &out) {
    if (e.type() != Type::BOOL)
        return false;
    out = bool(e);
    return true;
}

inline bool text(Element e, std::string &out) {
    if (e.type() != Type::STRING)
        return false;
    out = std::string_view(e);
    return true;
}

// Optional members: null reads as absent.
template <class T> bool optional(Element e, std::optional<T> &out) {
    if (e.type() == Type::NULL_VALUE) {
        out.reset();
        return true;
    }
    T value{};
    if constexpr (std::same_as<T, double>) {
        if (!number(e, value))
            return false;
    } else if constexpr (std::same_as<T, std::string>) {
        if (!text(e, value))
            return false;
    } else {
        if (!wholeNumber(e, value))
            return false;
    }
    out = std::move(value);
    return true;
}

// True when no object inside `e` (itself included) repeats a key.
bool keysDistinct(Element e);

// The members of one object that its record does not know: each must have a key of its own and
// repeat no key inside.
class Unknown {
public:
    bool take(std::string_view key, Element value) {
        if (keys_.size() == 64)
            return false; // left to the strict reader
        for (std::string_view k : keys_)
            if (k == key)
                return false;
        keys_.push_back(key);
        return keysDistinct(value);
    }

private:
    std::vector<std::string_view> keys_;
};

} // namespace apptypes::quick

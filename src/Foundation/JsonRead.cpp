/*
 * Parses JSON text strictly and reads typed values out of the result. Text passes a NUL check,
 * then a SAX handler that refuses repeated keys and excess depth while it builds the tree. The
 * readers then check each value's type before converting it. Failures are thrown as ReadError,
 * whose path grows outwards as callers wrap it with `within`.
 */
#include "Foundation/JsonRead.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace foundation::json {

namespace {

// An index joins without a dot: "items" and "[2].name" give "items[2].name", while "a" and "b"
// give "a.b".
std::string joined(std::string_view outer, const std::string &inner) {
    std::string path(outer);
    if (!inner.empty() && inner.front() != '[')
        path += '.';
    return path + inner;
}

std::string message(const std::string &path, const std::string &why) {
    return path.empty() ? why : path + ": " + why;
}

} // namespace

// The base is initialised first, so `message` reads both strings before they are moved from.
ReadError::ReadError(std::string path, std::string why)
    : nlohmann::json::exception(302, message(path, why).c_str()), path_(std::move(path)),
      why_(std::move(why)) {}

// Returns a new error with `key` put in front of the path, so wrapping goes from the innermost
// value outwards.
ReadError ReadError::within(std::string_view key) const {
    return ReadError(joined(key, path_), why_);
}

ReadError ReadError::within(std::size_t index) const {
    return ReadError(joined("[" + std::to_string(index) + "]", path_), why_);
}

Error ReadError::toError() const {
    return Error{ErrorKind::Invalid, what(), *this};
}

namespace {

// The keys of one open object. Most objects are small: a short list is searched before a tree
// is built.
class KeySet {
public:
    void clear() {
        few_.clear();
        many_.clear();
    }
    // False when `key` is already there.
    bool insert(const std::string &key) {
        // A non-empty `many_` marks that the switch to the tree has happened. The 17th distinct
        // key moves the first 16 over, and from then on only the tree is used.
        if (many_.empty()) {
            if (std::find(few_.begin(), few_.end(), key) != few_.end())
                return false;
            if (few_.size() < kFew) {
                few_.push_back(key);
                return true;
            }
            many_.insert(few_.begin(), few_.end());
            few_.clear();
        }
        return many_.insert(key).second;
    }

private:
    static constexpr std::size_t kFew = 16;
    std::vector<std::string> few_;
    std::set<std::string> many_;
};

// nlohmann's DOM builder behind a check for keys repeated inside one object.
class StrictDom {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit StrictDom(Json &root, std::size_t maxDepth = 0,
                       const std::function<bool()> *stopped = nullptr)
        : dom_(root), maxDepth_(maxDepth), stopped_(stopped) {}

    bool null() { return go() && dom_.null(); }
    bool boolean(bool v) { return go() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return go() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return go() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string &s) {
        return go() && dom_.number_float(v, s);
    }
    bool string(std::string &v) { return go() && dom_.string(v); }
    bool binary(Json::binary_t &v) { return go() && dom_.binary(v); }
    bool start_object(std::size_t n) {
        // The result can be ignored, because `go` either returns true or throws.
        go();
        enter();
        // Grows only when nesting goes deeper than before; otherwise the entry left by an earlier
        // object is cleared and its storage reused.
        if (depth_ == open_.size())
            open_.emplace_back();
        open_[depth_++].clear();
        return dom_.start_object(n);
    }
    bool key(std::string &key) {
        // The parser reports keys only inside an object, so `depth_` is at least 1 here. The
        // error's path is the key alone.
        if (!open_[depth_ - 1].insert(key))
            throw ReadError(key, "repeated key");
        return dom_.key(key);
    }
    bool end_object() {
        --depth_;
        --nesting_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        go();
        enter();
        return dom_.start_array(n);
    }
    bool end_array() {
        --nesting_;
        return dom_.end_array();
    }
    // The DOM builder throws its own exception here, which `parse` turns into a ReadError.
    template <class E> bool parse_error(std::size_t at, const std::string &token, const E &e) {
        return dom_.parse_error(at, token, e);
    }

private:
    // Asks `stopped_` once every few thousand values; throws once it says to stop.
    bool go() {
        // The count moves only when there is something to ask, and the first question comes at the
        // 4096th value. Arrays and objects count as values, keys do not.
        if (stopped_ && ++values_ % kValuesPerAsk == 0 && (*stopped_)())
            throw ReadError({}, "stopped");
        return true;
    }
    void enter() {
        // With a limit of 2, the third bracket of "[[[" throws.
        if (++nesting_ > maxDepth_ && maxDepth_)
            throw ReadError({}, "nested deeper than " + std::to_string(maxDepth_));
    }

    Dom dom_;
    std::vector<KeySet> open_; // one per open object, innermost at depth_ - 1; reused
    std::size_t depth_ = 0;
    std::size_t maxDepth_;    // 0: any
    std::size_t nesting_ = 0; // arrays and objects open
    static constexpr std::size_t kValuesPerAsk = 4096;
    const std::function<bool()> *stopped_; // none: never asked
    std::size_t values_ = 0;
};

} // namespace

// The library's lexer takes a NUL byte as the end of input, so whatever followed it would be
// dropped silently.
void refuseNul(std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw ReadError({}, "unexpected NUL byte at " + std::to_string(nul));
}

Json parse(std::string_view text) {
    return parse(text, 0);
}

Json parse(std::string_view text, std::size_t maxDepth) {
    return parse(text, maxDepth, {});
}

Json parse(std::string_view text, std::size_t maxDepth, const std::function<bool()> &stopped) {
    refuseNul(text);
    Json root;
    // The handler keeps a pointer to `stopped`, which outlives it within this call. An empty
    // function becomes null, since calling it would throw.
    StrictDom sax(root, maxDepth, stopped ? &stopped : nullptr);
    try {
        Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const ReadError &) {
        // ReadError is itself a library exception, so it must be caught first; the handler below
        // would wrap it and lose its path.
        throw;
    } catch (const nlohmann::json::exception &e) {
        throw ReadError({}, e.what());
    }
    return root;
}

// Sets no depth limit and cannot be stopped, so nothing here means that the text was refused.
std::optional<Json> parseOrNothing(std::string_view text) {
    try {
        return parse(text);
    } catch (const ReadError &) {
        return std::nullopt;
    }
}

// Always throws; readers that end with this call rely on it and return nothing after it.
void failValue(const Json &v, std::string_view expected) {
    throw ReadError({}, "expected " + std::string(expected) + ", got " + v.type_name());
}

bool readBool(const Json &v) {
    if (!v.is_boolean())
        failValue(v, "a boolean");
    return v.get<bool>();
}

// The parser stores non-negative integers as unsigned and negative ones as signed, hence the two
// branches. Whole floats are taken too: 3.0 reads as 3, 2.5 is not an integer, and 1e19 is out of
// range.
std::int64_t readInt64(const Json &v) {
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            failValue(v, "an integer in range");
        return std::int64_t(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is the first double past the range.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return std::int64_t(d);
        if (d == std::trunc(d))
            failValue(v, "an integer in range");
    }
    failValue(v, "an integer");
}

std::uint64_t readUInt64(const Json &v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    // Whole floats are handled before the fallback, because those from 2^63 up to 2^64 would fail
    // in `readInt64`.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == std::trunc(d) && d >= 0 && d < 18446744073709551616.0)
            return std::uint64_t(d);
    }
    // What is left is mostly bad input, and `readInt64` words the error: a string is not "an
    // integer", while -1 gets through and is refused below.
    const std::int64_t n = readInt64(v);
    if (n < 0)
        failValue(v, "an integer in range");
    return std::uint64_t(n);
}

// Integers are accepted as well; beyond 2^53 the conversion may round them.
double readDouble(const Json &v) {
    if (!v.is_number())
        failValue(v, "a number");
    return v.get<double>();
}

std::string readString(const Json &v) {
    if (!v.is_string())
        failValue(v, "a string");
    return v.get<std::string>();
}

QString readQString(const Json &v) {
    if (!v.is_string())
        failValue(v, "a string");
    // Reads through a reference, which spares a std::string copy.
    return QString::fromStdString(v.get_ref<const std::string &>());
}

// Refuses anything but an object up front, so that `find` need not check.
FieldReader::FieldReader(const Json &object) : object_(object) {
    if (!object_.is_object())
        failValue(object_, "an object");
}

// Null means that the key is absent; a key holding JSON null gives a pointer to that value. The
// pointer leads into `object_` and is good only as long as that element is.
const Json *FieldReader::find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

} // namespace foundation::json

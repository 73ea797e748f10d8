#pragma once
// Strict reading of the application's JSON records, on nlohmann-json.
//
// A record lists its members once, in a `jsonFields` function found by argument-dependent lookup;
// the same list serves the reader here and the writer in Foundation/JsonWrite.h:
//
//     enum class Kind { word, phrase };
//     inline constexpr foundation::json::Cases<Kind, 2> kKinds{{{"word", Kind::word},
//                                                              {"phrase", Kind::phrase}}};
//     struct Item { std::string id; std::int64_t count = 0; std::optional<bool> done; Kind kind; };
//
//     template <class Io> void jsonFields(Io &io, Item &r) {
//         io.required("id", r.id);
//         io.optional("count", r.count);      // missing: keeps its default; null fails
//         io.optional("done", r.done);        // missing or null: nothing
//         io.required("kind", r.kind, kKinds);
//     }
//
//     foundation::Result<Item> item = foundation::json::decodeText<Item>(text);
//
// Rules: whole numbers only for integer members (5 and 5.0 read, 5.5 does not), within the
// member's type; booleans are JSON booleans; strings are JSON strings; an enumeration is one of
// the names of its table. Members of a std::optional type read null as absent; any other member
// rejects null. The first failure throws ReadError naming its member path ("units[2].id") and
// fails the whole record. Unknown keys are ignored.
//
// Member types: bool, integral types, double, std::string, QString, nlohmann::json (as it is),
// std::vector<T>, std::map<std::string or QString, T>, std::optional<T>, records with `jsonFields`,
// and types with an nlohmann `from_json` (their failures get the member path too).

#include "Foundation/Result.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace foundation::json {

using Json = nlohmann::json;

// The one failure of strict reading. It is a JSON library exception, so code that catches those
// (parse errors included) catches it too.
class ReadError : public nlohmann::json::exception {
public:
    explicit ReadError(std::string why) : ReadError({}, std::move(why)) {}
    ReadError(std::string path, std::string why);

    // Where it failed: member keys joined by ".", array positions as "[i]"; empty at the top.
    const std::string &path() const { return path_; }
    const std::string &why() const { return why_; }

    // The same failure seen from the record that holds this one under `key` (or at `index`).
    ReadError within(std::string_view key) const;
    ReadError within(std::size_t index) const;

    // Kind Invalid, text "path: why" (just "why" at the top), this error as the detail.
    Error toError() const;
    operator Error() const { return toError(); }

private:
    std::string path_;
    std::string why_;
};

// A name and the enumeration value it stands for.
template <class E> struct Case {
    std::string_view name;
    E value;
};
template <class E, std::size_t N> using Cases = std::array<Case<E>, N>;

// Throws ReadError when `text` holds a NUL byte: the JSON library takes one for the end of the
// text and would read what comes before it.
void refuseNul(std::string_view text);

// Parses `text` as JSON; invalid JSON (a NUL byte anywhere included) or a key repeated inside
// one object throws ReadError.
Json parse(std::string_view text);
// The same, also refusing arrays and objects nested more than `maxDepth` deep (0: any depth).
Json parse(std::string_view text, std::size_t maxDepth);
// The same, asking `stopped` every few thousand values and giving up (ReadError "stopped") once it
// says so: a long text stops promptly.
Json parse(std::string_view text, std::size_t maxDepth, const std::function<bool()> &stopped);

// The same, with nothing for any text `parse` refuses: for bodies read leniently, such as the
// error body of a failed reply.
std::optional<Json> parseOrNothing(std::string_view text);

// Value readers: `v` must already be the member's value; failures have an empty path.
bool readBool(const Json &v);
std::int64_t readInt64(const Json &v);
std::uint64_t readUInt64(const Json &v);
double readDouble(const Json &v);
std::string readString(const Json &v);
QString readQString(const Json &v);
[[noreturn]] void failValue(const Json &v, std::string_view expected);

template <class E, std::size_t N> E readEnum(const Json &v, const Cases<E, N> &table) {
    const std::string name = readString(v);
    for (const Case<E> &c : table)
        if (c.name == name)
            return c.value;
    throw ReadError({}, "unknown value \"" + name + "\"");
}

// An enumeration read through its own `fromRaw(std::string_view) -> std::optional<E>`.
template <class F> auto readEnumWith(const Json &v, F &&fromRaw) {
    const std::string name = readString(v);
    if (auto value = fromRaw(name))
        return *value;
    throw ReadError({}, "unknown value \"" + name + "\"");
}

template <class E, std::size_t N> std::string_view enumName(E value, const Cases<E, N> &table) {
    for (const Case<E> &c : table)
        if (c.value == value)
            return c.name;
    return {};
}

template <class T> void readValue(const Json &v, T &out);

// Reads the members of one record from a JSON object (see the top of this file).
class FieldReader {
public:
    // Throws ReadError unless `object` is a JSON object.
    explicit FieldReader(const Json &object);

    // The member's value, or nullptr when the key is missing.
    const Json *find(std::string_view key) const;

    // Missing key fails.
    template <class T> void required(std::string_view key, T &member) const {
        const Json *v = find(key);
        if (!v)
            throw ReadError(std::string(key), "missing");
        at(key, [&] { readValue(*v, member); });
    }
    template <class E, std::size_t N>
    void required(std::string_view key, E &member, const Cases<E, N> &table) const {
        const Json *v = find(key);
        if (!v)
            throw ReadError(std::string(key), "missing");
        at(key, [&] { member = readEnum(*v, table); });
    }

    // Missing key: the member keeps its value (nothing, for a std::optional member).
    template <class T> void optional(std::string_view key, T &member) const {
        if (const Json *v = find(key))
            at(key, [&] { readValue(*v, member); });
    }
    template <class E, std::size_t N>
    void optional(std::string_view key, E &member, const Cases<E, N> &table) const {
        if (const Json *v = find(key))
            at(key, [&] { member = readEnum(*v, table); });
    }
    template <class E, std::size_t N>
    void optional(std::string_view key, std::optional<E> &member, const Cases<E, N> &table) const {
        const Json *v = find(key);
        if (!v || v->is_null())
            member.reset();
        else
            at(key, [&] { member = readEnum(*v, table); });
    }

private:
    template <class F> static void at(std::string_view key, F &&read) {
        try {
            read();
        } catch (const ReadError &e) {
            throw e.within(key);
        }
    }

    const Json &object_;
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class T> struct IsMap<std::map<std::string, T>> : std::true_type {};
template <class T> struct IsMap<std::map<QString, T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Record = requires(FieldReader &r, T &t) {
    jsonFields(r, t);
};
} // namespace detail

template <class T> void readValue(const Json &v, T &out) {
    if constexpr (std::same_as<T, bool>) {
        out = readBool(v);
    } else if constexpr (std::same_as<T, std::uint64_t> || std::same_as<T, unsigned long long>) {
        out = readUInt64(v);
    } else if constexpr (std::integral<T>) {
        const std::int64_t n = readInt64(v);
        if constexpr (std::is_unsigned_v<T>) {
            if (n < 0 || std::uint64_t(n) > std::uint64_t(std::numeric_limits<T>::max()))
                failValue(v, "an integer in range");
        } else if constexpr (sizeof(T) < sizeof(std::int64_t)) {
            if (n < std::int64_t(std::numeric_limits<T>::min()) ||
                n > std::int64_t(std::numeric_limits<T>::max()))
                failValue(v, "an integer in range");
        }
        out = static_cast<T>(n);
    } else if constexpr (std::same_as<T, double>) {
        out = readDouble(v);
    } else if constexpr (std::same_as<T, std::string>) {
        out = readString(v);
    } else if constexpr (std::same_as<T, QString>) {
        out = readQString(v);
    } else if constexpr (std::same_as<T, Json>) {
        out = v;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (v.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            readValue(v, inner);
            out = std::move(inner);
        }
    } else if constexpr (detail::IsVector<T>::value) {
        if (!v.is_array())
            failValue(v, "an array");
        T items;
        items.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            typename T::value_type item{};
            try {
                readValue(v[i], item);
            } catch (const ReadError &e) {
                throw e.within(i);
            }
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (detail::IsMap<T>::value) {
        if (!v.is_object())
            failValue(v, "an object");
        T items;
        for (auto it = v.begin(); it != v.end(); ++it) {
            typename T::mapped_type item{};
            try {
                readValue(it.value(), item);
            } catch (const ReadError &e) {
                throw e.within(it.key());
            }
            if constexpr (std::same_as<typename T::key_type, QString>)
                items.insert_or_assign(QString::fromStdString(it.key()), std::move(item));
            else
                items.insert_or_assign(it.key(), std::move(item));
        }
        out = std::move(items);
    } else if constexpr (detail::Record<T>) {
        T record{};
        FieldReader reader(v);
        jsonFields(reader, record);
        out = std::move(record);
    } else {
        // A type with its own nlohmann reader.
        try {
            v.get_to(out);
        } catch (const ReadError &) {
            throw;
        } catch (const nlohmann::json::exception &e) {
            throw ReadError({}, e.what());
        }
    }
}

// Reads a whole value; throws ReadError.
template <class T> T read(const Json &v) {
    T out{};
    readValue(v, out);
    return out;
}

// The same, with the failure as a foundation::Error of kind Invalid.
template <class T> Result<T> decode(const Json &v) {
    try {
        return read<T>(v);
    } catch (const ReadError &e) {
        return tl::unexpected<Error>(e.toError());
    }
}

// Parses `text` strictly, then reads it.
template <class T> Result<T> decodeText(std::string_view text) {
    try {
        return read<T>(parse(text));
    } catch (const ReadError &e) {
        return tl::unexpected<Error>(e.toError());
    }
}

} // namespace foundation::json

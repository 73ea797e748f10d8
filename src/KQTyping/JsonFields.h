/*
 * Reads a field in two stages: require() or optional() finds the key, then an as... reader checks
 * the type, and the opt... readers chain both. The key is handed along so that an error can name
 * it. Values found are returned as references or pointers into the caller's object, which must
 * outlive them.
 */
#pragma once
// Strict field readers for the kit's JSON records: a required key must be present and of its
// type, an optional key may be missing or null. Failures throw the JSON library's own errors.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kqtyping::jsonfields {

// Reports under 302, the library's own number for a wrong type. It never returns, so the readers
// need no fallback value after calling it.
template <class J>
[[noreturn]] void typeError(const J &j, const std::string &key, const char *want) {
    throw nlohmann::json::type_error::create(302, "key '" + key + "' must be " + want, &j);
}

template <class J> const J &require(const J &object, const std::string &key) {
    // Checked first because find() on a non-object yields end(), which would be reported as a
    // missing key. A null value counts as found here and fails later in the typed reader.
    if (!object.is_object())
        throw nlohmann::json::type_error::create(302, "record must be an object", &object);
    auto it = object.find(key);
    if (it == object.end())
        throw nlohmann::json::out_of_range::create(403, "key '" + key + "' not found", &object);
    return *it;
}

// Null when the key is missing or null.
template <class J> const J *optional(const J &object, const std::string &key) {
    if (!object.is_object())
        throw nlohmann::json::type_error::create(302, "record must be an object", &object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

template <class J> std::int64_t asInt(const J &v, const std::string &key) {
    // Unsigned values are tested first because is_number_integer() accepts them too, and
    // 9223372036854775808 would otherwise wrap to a negative number. A float such as 3.0 is
    // refused.
    if (v.is_number_unsigned()) {
        if (v.template get<std::uint64_t>() >
            std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            typeError(v, key, "a 64-bit integer");
        return std::int64_t(v.template get<std::uint64_t>());
    }
    if (!v.is_number_integer())
        typeError(v, key, "an integer");
    return v.template get<std::int64_t>();
}

// Integers are accepted as well; beyond 2^53 they may lose precision as a double.
template <class J> double asReal(const J &v, const std::string &key) {
    if (!v.is_number())
        typeError(v, key, "a number");
    return v.template get<double>();
}

template <class J> bool asBool(const J &v, const std::string &key) {
    if (!v.is_boolean())
        typeError(v, key, "a boolean");
    return v.template get<bool>();
}

template <class J> std::string asString(const J &v, const std::string &key) {
    if (!v.is_string())
        typeError(v, key, "a string");
    return v.template get<std::string>();
}

template <class J> const J &asArray(const J &v, const std::string &key) {
    if (!v.is_array())
        typeError(v, key, "an array");
    return v;
}

template <class J> const J &asObject(const J &v, const std::string &key) {
    if (!v.is_object())
        typeError(v, key, "an object");
    return v;
}

// An optional key's value; nothing when the key is missing or null.
template <class J> std::optional<std::string> optString(const J &object, const std::string &key) {
    if (const J *v = optional(object, key))
        return asString(*v, key);
    return std::nullopt;
}

// A key that is present with the wrong type still throws; it is not treated as missing.
template <class J> std::optional<std::int64_t> optInt(const J &object, const std::string &key) {
    if (const J *v = optional(object, key))
        return asInt(*v, key);
    return std::nullopt;
}

template <class J> std::optional<double> optReal(const J &object, const std::string &key) {
    if (const J *v = optional(object, key))
        return asReal(*v, key);
    return std::nullopt;
}

} // namespace kqtyping::jsonfields

#pragma once

// The saved state's records on the application's strict JSON reader: a missing key or a value
// of the wrong JSON type throws JsonReadError naming the key, which fails the reading of the
// whole document.

#include "Foundation/JsonRead.h"

#include <cstdint>
#include <string_view>

namespace masteryv2 {

using JsonReadError = foundation::json::ReadError;

namespace jsonread {

using foundation::json::Json;

const Json &object(const Json &j, std::string_view what);
const Json &field(const Json &obj, std::string_view key);
// The value under `key`, or nullptr when the key is missing or null.
const Json *optionalField(const Json &obj, std::string_view key);

// The value `v` read as T; a failure names `key`.
template <class T> T value(const Json &v, std::string_view key) {
    try {
        return foundation::json::read<T>(v);
    } catch (const JsonReadError &e) {
        throw e.within(key);
    }
}

// Whole numbers only (5.0 reads, 5.5 does not).
inline int64_t integer(const Json &v, std::string_view key) {
    return value<int64_t>(v, key);
}
inline int integer32(const Json &v, std::string_view key) {
    return value<int>(v, key);
}
inline double number(const Json &v, std::string_view key) {
    return value<double>(v, key);
}
inline bool boolean(const Json &v, std::string_view key) {
    return value<bool>(v, key);
}
inline std::string text(const Json &v, std::string_view key) {
    return value<std::string>(v, key);
}

inline int64_t intAt(const Json &obj, std::string_view key) {
    return integer(field(obj, key), key);
}
inline int int32At(const Json &obj, std::string_view key) {
    return integer32(field(obj, key), key);
}
inline double numberAt(const Json &obj, std::string_view key) {
    return number(field(obj, key), key);
}
inline bool boolAt(const Json &obj, std::string_view key) {
    return boolean(field(obj, key), key);
}
inline std::string textAt(const Json &obj, std::string_view key) {
    return text(field(obj, key), key);
}

} // namespace jsonread
} // namespace masteryv2

#pragma once

// Strict readers for the records of the saved state: a missing key or a value of the wrong JSON
// type throws JsonReadError, which fails the reading of the whole document.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace masteryv2 {

struct JsonReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace jsonread {

const nlohmann::json &object(const nlohmann::json &j, std::string_view what);
const nlohmann::json &field(const nlohmann::json &obj, std::string_view key);
// The value under `key`, or nullptr when the key is missing or null.
const nlohmann::json *optionalField(const nlohmann::json &obj, std::string_view key);

// Whole numbers only (a number with a fraction does not read as an integer).
int64_t integer(const nlohmann::json &v, std::string_view key);
int integer32(const nlohmann::json &v, std::string_view key);
double number(const nlohmann::json &v, std::string_view key);
bool boolean(const nlohmann::json &v, std::string_view key);
std::string text(const nlohmann::json &v, std::string_view key);

inline int64_t intAt(const nlohmann::json &obj, std::string_view key) {
    return integer(field(obj, key), key);
}
inline int int32At(const nlohmann::json &obj, std::string_view key) {
    return integer32(field(obj, key), key);
}
inline double numberAt(const nlohmann::json &obj, std::string_view key) {
    return number(field(obj, key), key);
}
inline bool boolAt(const nlohmann::json &obj, std::string_view key) {
    return boolean(field(obj, key), key);
}
inline std::string textAt(const nlohmann::json &obj, std::string_view key) {
    return text(field(obj, key), key);
}

} // namespace jsonread
} // namespace masteryv2

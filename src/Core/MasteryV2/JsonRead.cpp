/*
 * Checked reads of single JSON values: a typed reader tests the type, and a mismatch goes through
 * fail, which throws JsonReadError with the key in its message. field and optionalField do the
 * lookup; the typed readers take the value already found and use the key for the message alone.
 */
#include "MasteryV2/JsonRead.h"

#include <cmath>
#include <limits>

namespace masteryv2::jsonread {

namespace {
[[noreturn]] void fail(std::string_view key, std::string_view expected) {
    throw JsonReadError("\"" + std::string(key) + "\": expected " + std::string(expected));
}
} // namespace

const nlohmann::json &object(const nlohmann::json &j, std::string_view what) {
    if (!j.is_object())
        fail(what, "an object");
    return j;
}

// A null value counts as present here and is left to the typed reader to refuse.
const nlohmann::json &field(const nlohmann::json &obj, std::string_view key) {
    auto it = obj.find(key);
    if (it == obj.end())
        throw JsonReadError("missing key \"" + std::string(key) + "\"");
    return *it;
}

// The pointer refers into obj, so it must not outlive obj or a change to it.
const nlohmann::json *optionalField(const nlohmann::json &obj, std::string_view key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

int64_t integer(const nlohmann::json &v, std::string_view key) {
    if (v.is_number_integer())
        return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            fail(key, "an integer in range");
        return static_cast<int64_t>(u);
    }
    if (v.is_number_float()) {
        // 3.0 reads as 3, while 3.5 fails. The range is tested before the cast because converting
        // a double outside int64 is undefined.
        double d = v.get<double>();
        // 2^63 is the first double past the int64 range.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<int64_t>(d);
    }
    fail(key, "an integer");
}

int integer32(const nlohmann::json &v, std::string_view key) {
    // Compared in 64 bits before narrowing, so with a 32-bit int 2147483648 fails instead of
    // wrapping.
    int64_t n = integer(v, key);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail(key, "an integer in range");
    return static_cast<int>(n);
}

// Whole numbers pass too: 3 reads as 3.0.
double number(const nlohmann::json &v, std::string_view key) {
    if (!v.is_number())
        fail(key, "a number");
    return v.get<double>();
}

bool boolean(const nlohmann::json &v, std::string_view key) {
    if (!v.is_boolean())
        fail(key, "a boolean");
    return v.get<bool>();
}

std::string text(const nlohmann::json &v, std::string_view key) {
    if (!v.is_string())
        fail(key, "a text");
    return v.get<std::string>();
}

} // namespace masteryv2::jsonread

#include "Foundation/JsonRead.h"

#include <cmath>
#include <set>

namespace foundation::json {

namespace {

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

ReadError::ReadError(std::string path, std::string why)
    : nlohmann::json::exception(302, message(path, why).c_str()), path_(std::move(path)),
      why_(std::move(why)) {}

ReadError ReadError::within(std::string_view key) const {
    return ReadError(joined(key, path_), why_);
}

ReadError ReadError::within(std::size_t index) const {
    return ReadError(joined("[" + std::to_string(index) + "]", path_), why_);
}

Error ReadError::toError() const {
    return Error{ErrorKind::Invalid, what(), *this};
}

Json parse(std::string_view text) {
    // Keys seen in each open object, innermost last, to refuse a repeated key.
    std::vector<std::set<std::string>> keys;
    auto track = [&](int, Json::parse_event_t event, Json &parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            keys.pop_back();
            break;
        case Json::parse_event_t::key: {
            const auto &key = parsed.get_ref<const std::string &>();
            if (!keys.empty() && !keys.back().insert(key).second)
                throw ReadError(key, "repeated key");
            break;
        }
        default:
            break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), track);
    } catch (const ReadError &) {
        throw;
    } catch (const nlohmann::json::exception &e) {
        throw ReadError({}, e.what());
    }
}

void failValue(const Json &v, std::string_view expected) {
    throw ReadError({}, "expected " + std::string(expected) + ", got " + v.type_name());
}

bool readBool(const Json &v) {
    if (!v.is_boolean())
        failValue(v, "a boolean");
    return v.get<bool>();
}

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
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == std::trunc(d) && d >= 0 && d < 18446744073709551616.0)
            return std::uint64_t(d);
    }
    const std::int64_t n = readInt64(v);
    if (n < 0)
        failValue(v, "an integer in range");
    return std::uint64_t(n);
}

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
    return QString::fromStdString(v.get_ref<const std::string &>());
}

FieldReader::FieldReader(const Json &object) : object_(object) {
    if (!object_.is_object())
        failValue(object_, "an object");
}

const Json *FieldReader::find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

} // namespace foundation::json

/*
 * Parses JSON strictly and reads typed members from it, turning parse and type failures into a
 * Decode error that says where it happened. parseStrict produces the value, Fields wraps one
 * object of it, and its accessors find a member, then check and convert it through toString or
 * toInteger. The location text grows with each key, so "pack" and "id" report as "pack.id".
 */
#include "KQContent/JsonFields.h"

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace kqcontent::json {

Json parseStrict(const QByteArray &bytes, const QString &what) {
    // One key set per object still open, innermost last. A name may therefore recur at different
    // depths: {"a":{"b":1},"b":2} passes, while {"a":1,"a":2} is refused.
    std::vector<std::set<std::string>> keys;
    auto track = [&](int, Json::parse_event_t event, Json &parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            keys.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
                fail(what, QStringLiteral("repeated key \"%1\"")
                               .arg(QString::fromStdString(parsed.get<std::string>())));
            break;
        default:
            break;
        }
        // Returning true keeps the parsed element; false would make the parser discard it.
        return true;
    };
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd(), track);
    } catch (const Json::exception &e) {
        // Only the parser's own exceptions are converted here; the ContentError thrown for a
        // repeated key passes through unchanged.
        fail(what, QString::fromUtf8(e.what()));
    }
}

QByteArray dump(const Json &value) {
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void fail(const QString &where, const QString &why) {
    throw ContentError(ContentError::Kind::Decode, where + QStringLiteral(": ") + why);
}

qint64 toInteger(const Json &value, const QString &where) {
    // Tested first because is_number_integer is also true for unsigned values. The range check
    // then accepts 9223372036854775807 and refuses 9223372036854775808, which would not fit a
    // qint64.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(where, QStringLiteral("integer out of range"));
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Numbers written as fractions end here too, so 1.0 is refused even though its value is whole.
    fail(where, QStringLiteral("expected an integer"));
}

QString toString(const Json &value, const QString &where) {
    if (!value.is_string())
        fail(where, QStringLiteral("expected a string"));
    return QString::fromStdString(value.get<std::string>());
}

Fields::Fields(const Json &value, QString where) : value_(value), where_(std::move(where)) {
    if (!value_.is_object())
        fail(where_, QStringLiteral("expected an object"));
}

const Json *Fields::find(const char *key) const {
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

const Json &Fields::require(const char *key) const {
    const Json *v = find(key);
    // An explicit null counts as missing, so callers never receive a null value from here.
    if (!v || v->is_null())
        fail(where_, QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    return *v;
}

QString Fields::string(const char *key) const {
    return toString(require(key), where_ + QLatin1Char('.') + QLatin1String(key));
}

std::optional<QString> Fields::optString(const char *key) const {
    const Json *v = find(key);
    // Absent and null both give no value, but a member of the wrong type still throws rather than
    // being treated as absent.
    if (!v || v->is_null())
        return std::nullopt;
    return toString(*v, where_ + QLatin1Char('.') + QLatin1String(key));
}

qint64 Fields::integer(const char *key) const {
    return toInteger(require(key), where_ + QLatin1Char('.') + QLatin1String(key));
}

std::optional<qint64> Fields::optInteger(const char *key) const {
    const Json *v = find(key);
    if (!v || v->is_null())
        return std::nullopt;
    return toInteger(*v, where_ + QLatin1Char('.') + QLatin1String(key));
}

const Json &Fields::array(const char *key) const {
    const Json &v = require(key);
    // Only the container is checked; the elements may be of any type and are left to the caller.
    if (!v.is_array())
        fail(where_ + QLatin1Char('.') + QLatin1String(key), QStringLiteral("expected a list"));
    return v;
}

const Json &Fields::object(const char *key) const {
    const Json &v = require(key);
    if (!v.is_object())
        fail(where_ + QLatin1Char('.') + QLatin1String(key), QStringLiteral("expected an object"));
    return v;
}

} // namespace kqcontent::json

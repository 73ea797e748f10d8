// Strict JSON reading for the content records: a missing required key, a value of the wrong
// type (also for a present optional key) or a repeated key fails the whole document with a
// ContentError of kind Decode naming where it failed. Null reads as absent for optional keys.
#pragma once

#include "KQContent/ContentError.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kqcontent::json {

using Json = nlohmann::json;

// Parses `bytes`; invalid JSON or a key repeated inside one object throws Decode.
Json parseStrict(const QByteArray &bytes, const QString &what);

QByteArray dump(const Json &value);

[[noreturn]] void fail(const QString &where, const QString &why);

class Fields {
public:
    // Throws Decode unless `value` is an object.
    Fields(const Json &value, QString where);

    QString string(const char *key) const;
    std::optional<QString> optString(const char *key) const;
    qint64 integer(const char *key) const;
    std::optional<qint64> optInteger(const char *key) const;
    const Json &array(const char *key) const;
    const Json &object(const char *key) const;
    const QString &where() const { return where_; }

private:
    const Json *find(const char *key) const;
    const Json &require(const char *key) const;

    const Json &value_;
    QString where_;
};

// A JSON integer that fits a signed 64-bit value; anything else throws Decode.
qint64 toInteger(const Json &value, const QString &where);
QString toString(const Json &value, const QString &where);

} // namespace kqcontent::json

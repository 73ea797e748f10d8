#pragma once
// What may go into a request header that carries a credential. A value with a control character
// or a space would split the header or the cookie list it is written into, so the readers of
// tokens and cookies refuse such values instead of passing them on.

#include "Foundation/JsonRead.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace foundation::header {

// A bearer token: token68, letters, digits and "-._~+/" followed by any "=" padding; not empty.
bool isToken68(std::string_view text);
bool isToken68(const QString &text);

// A cookie's name: an HTTP token (visible characters but separators); not empty.
bool isCookieName(std::string_view text);
// A cookie's value: cookie octets (visible characters but '"', ',', ';' and '\'), optionally
// between double quotes; may be empty.
bool isCookieValue(std::string_view text);
// A "cookie" header value as it is sent back: "name=value" pairs joined by "; "; empty allowed.
bool isCookieList(std::string_view text);
bool isCookieList(const QString &text);

// "Bearer <token>", or none when `token` is neither token68 nor empty ("Bearer " alone).
std::optional<QByteArray> bearer(const QString &token);

// A rule a text member of a record must keep.
struct Rule {
    bool (*accepts)(const QString &);
    std::string_view expected; // "a bearer token": the error says "expected a bearer token"
};
inline constexpr Rule kToken68{&isToken68, "a bearer token"};
inline constexpr Rule kCookieList{&isCookieList, "a cookie list"};

// For a record's `jsonFields`, after the member is listed:
//     io.required("token", r.token);
//     foundation::header::check(io, "token", r.token, foundation::header::kToken68);
// The strict reader refuses a value that breaks the rule; the writer writes what it has.
template <class Io>
void check(const Io &, std::string_view key, const QString &value, const Rule &rule) {
    if constexpr (std::is_same_v<std::remove_cvref_t<Io>, json::FieldReader>) {
        if (!rule.accepts(value))
            throw json::ReadError(std::string(key), "expected " + std::string(rule.expected));
    }
}

} // namespace foundation::header

/*
 * Checks text against the character sets of bearer tokens and cookies before it goes into a
 * header. The QString overloads check the UTF-8 bytes, and since every accepted set is ASCII, any
 * other character is refused.
 */
#include "Foundation/HeaderText.h"

namespace foundation::header {

namespace {

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isVisible(char c) {
    return c > 0x20 && c < 0x7f;
}

bool isTokenChar(char c) {
    return isVisible(c) &&
           std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

bool isCookieOctet(char c) {
    return isVisible(c) && c != '"' && c != ',' && c != ';' && c != '\\';
}

} // namespace

bool isToken68(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (isAlnum(text[i]) || std::string_view("-._~+/").find(text[i]) != std::string_view::npos))
        ++i;
    // At least one character must come before the padding, so "=" alone fails.
    if (i == 0)
        return false;
    while (i < text.size() && text[i] == '=')
        ++i;
    return i == text.size();
}

bool isToken68(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return isToken68(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bool isCookieName(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isCookieValue(std::string_view text) {
    // Needs two characters, so a lone quote is not stripped and then fails as an octet.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    for (char c : text)
        if (!isCookieOctet(c))
            return false;
    return true;
}

bool isCookieList(std::string_view text) {
    if (text.empty())
        return true;
    for (;;) {
        // For "a=1; b=2" the separator is at 3: "a=1" is checked, five characters are dropped and
        // "b=2" is last. A trailing "; " leaves an empty pair, which fails for want of '='.
        const std::size_t end = text.find("; ");
        const std::string_view pair = text.substr(0, end);
        // Splits at the first '=', so a value may itself contain '='.
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || !isCookieName(pair.substr(0, eq)) ||
            !isCookieValue(pair.substr(eq + 1)))
            return false;
        if (end == std::string_view::npos)
            return true;
        text.remove_prefix(end + 2);
    }
}

bool isCookieList(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return isCookieList(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

std::optional<QByteArray> bearer(const QString &token) {
    if (!token.isEmpty() && !isToken68(token))
        return std::nullopt;
    // Latin-1 loses nothing here, because an accepted token is ASCII.
    return "Bearer " + token.toLatin1();
}

} // namespace foundation::header

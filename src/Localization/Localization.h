#pragma once

// Lookup of visible texts in the table of the interface language.
//
// The key of a text is its Vietnamese form; an inserted integer stands in the key as "%lld" and
// an inserted text as "%@". When the table of the interface language has no entry for a key, the
// key itself is shown with the values filled in. A translation may also number its placeholders
// ("%2$@", "%1$lld") when the language wants the values in another order.
//
// The English tables are JSON objects (Vietnamese key -> English text), one file per module under
// resources/l10n/en/; all of them are loaded on first use and merged. Safe to call from any thread.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace l10n {

// A value inserted into a text: an integer ("%lld") or a text ("%@").
struct Arg {
    template <std::integral T> Arg(T v) : value(static_cast<long long>(v)) {}
    Arg(std::string s) : value(std::move(s)) {}
    Arg(std::string_view s) : value(std::string(s)) {}
    Arg(const char *s) : value(std::string(s)) {}

    std::variant<long long, std::string> value;
};

// Sets the interface language: "en" selects the English table; "vi" (and any other value) shows
// the Vietnamese keys themselves.
void setLanguage(std::string_view language);
// "vi" or "en".
std::string language();
bool isEnglish();

// The text of `key` in the current interface language.
std::string tr(std::string_view key);
// The text of `key` with `args` filled into its placeholders, in order.
std::string tr(std::string_view key, std::initializer_list<Arg> args);
std::string tr(std::string_view key, const std::vector<Arg> &args);

// Fills `args` into the placeholders of `pattern` ("%lld", "%@", "%n$lld", "%n$@", "%%").
// A placeholder without a value is left out; values without a placeholder are ignored.
std::string fill(std::string_view pattern, const std::vector<Arg> &args);

// The merged table of one language ("en"); empty for a language without tables.
const std::map<std::string, std::string, std::less<>> &table(std::string_view language);

// Parses one table file (a JSON object of strings). Throws std::runtime_error when the text is not
// such an object.
std::map<std::string, std::string, std::less<>> parseTable(std::string_view jsonText);

} // namespace l10n

#pragma once

// The progress document's wire text, written and read without building a JSON tree of the whole
// document: a learner's progress can hold tens of thousands of item records, and a tree of them
// costs far more in allocations than the text itself. Reading goes through simdjson first and
// falls back on the strict streaming reader for any text that path is not sure of. The results are
// exactly those of the tree path: `progressText(p)` is the text `nlohmann::ordered_json(p).dump()`
// gives, and `progressFromText(t)` reads what `progressFromJson(foundation::json::parse(t))` reads,
// with the same rules, and fails where it fails: a key repeated inside any one object refuses the
// text.

#include <QByteArray>

#include <string>
#include <string_view>

#include "Learner/AppTypes/SaveData.h"

namespace simdjson::dom {
class document;
}

namespace apptypes {

std::string progressText(const Progress &progress);
// The same text as bytes to send, written there directly (the text of a large learner is
// megabytes: no copy of it).
QByteArray progressBytes(const Progress &progress);

// Throws nlohmann::json::exception (a parse error, or the strict reader's ReadError).
Progress progressFromText(std::string_view text);

// Bytes past the end of a text that `progressFromPaddedText` may look at.
inline constexpr std::size_t kTextPadding = 64;
// The same, for a text followed by at least `kTextPadding` readable bytes (not part of it): a
// text of megabytes is then read where it lies instead of being copied first.
Progress progressFromPaddedText(std::string_view text);
// The same, from `text` already read into `parsed` by simdjson (the whole text, and nothing
// else): the values are taken from there, and only a text that path is not sure of is read again.
Progress progressFromParsedText(const simdjson::dom::document &parsed, std::string_view text);

// One item memory record's text, read as `j.get<Stat>()` reads it, without a tree; throws as
// above.
kqtyping::Stat statFromText(std::string_view text);

// One item memory record's text as `nlohmann::ordered_json(stat).dump()` writes it (numbers that
// are not finite replaced as by `sanitize`).
std::string statText(const kqtyping::Stat &stat);

// True when every number of the record is finite, so that writing it changes nothing.
bool finiteNumbers(const kqtyping::Stat &stat);

} // namespace apptypes

#pragma once

// Unicode helpers of the sample dataset (ICU underneath). All texts are UTF-8; grapheme walking
// and case mapping come from the typing kit's helpers (KQTyping/UnicodeText.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqcontent::sampletext {

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// `text` without the Unicode white space and line breaks at either end.
std::string trimWhitespace(std::string_view text);

// `text` without slashes, white space and line breaks at either end.
std::string trimSlashesAndWhitespace(std::string_view text);

// A decimal integer: optional "+" or "-", then one or more ASCII digits, nothing else, within
// the signed 64-bit range.
std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace kqcontent::sampletext

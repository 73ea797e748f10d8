#pragma once

// Unicode helpers of the sample dataset (ICU underneath). All texts are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqcontent::sampletext {

// The extended grapheme clusters of `text`, in order.
std::vector<std::string> graphemes(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// `text` without the Unicode white space and line breaks at either end.
std::string trimWhitespace(std::string_view text);

// `text` without slashes, white space and line breaks at either end.
std::string trimSlashesAndWhitespace(std::string_view text);

// Full Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view text);

// A decimal integer: optional "+" or "-", then one or more ASCII digits, nothing else, within
// the signed 64-bit range.
std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace kqcontent::sampletext

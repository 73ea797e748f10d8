#pragma once

// Unicode helpers over UTF-8 texts: user-perceived characters and normal forms.

#include <string>
#include <string_view>
#include <vector>

namespace masteryv2::text {

// The extended grapheme clusters of `s`, in order.
std::vector<std::string> graphemes(std::string_view s);
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
// Full lower-case mapping (root locale).
std::string lower(std::string_view s);
// Trims white space and line breaks at both ends.
std::string trimmed(std::string_view s);
// True when the text holds a white-space or line-break character.
bool hasWhiteSpace(std::string_view s);

} // namespace masteryv2::text

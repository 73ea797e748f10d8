#pragma once

// The engine's only door to ICU. Every function accepts any bytes: ill-formed UTF-8 is replaced
// by U+FFFD (one per maximal ill-formed subsequence) and never passed on.

#include <string>
#include <string_view>
#include <vector>

namespace qw::uni {

constexpr char32_t kReplacement = 0xFFFD;

bool is_ascii(std::string_view s);

// Scalars of s, ill-formed sequences replaced.
std::u32string decode(std::string_view s);
// First scalar of s; 0 when s is empty.
char32_t first_scalar(std::string_view s);
void append(std::string &out, char32_t c);
std::string encode(std::u32string_view s);
// s as well-formed UTF-8.
std::string valid(std::string_view s);

// Normalization forms C and D.
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);

// Extended grapheme clusters of s, which must already be well-formed.
std::vector<std::string> grapheme_clusters(std::string_view s);

bool alphabetic(char32_t c);
bool white_space(char32_t c);
// General category Mn, Mc or Me.
bool mark(char32_t c);

// Full case mappings of a text.
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// First scalar of the full case mapping of c; c itself when it has none.
char32_t first_lower(char32_t c);
char32_t first_upper(char32_t c);

} // namespace qw::uni

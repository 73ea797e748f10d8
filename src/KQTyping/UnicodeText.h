#pragma once
// Small ICU helpers used by the typing kit. Texts are UTF-8; a "character" is one extended
// grapheme cluster held as its own UTF-8 string.

#include <string>
#include <string_view>
#include <vector>

namespace kqtyping::unicode {

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// Extended grapheme clusters, in order.
std::vector<std::string> graphemes(std::string_view text);
std::string join(const std::vector<std::string> &chars, std::size_t from = 0,
                 std::size_t to = std::string::npos);

// Full case mappings in the root locale.
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Code points of a UTF-8 text (ill-formed bytes read as U+FFFD) and back.
std::u32string scalars(std::string_view text);
std::string fromScalars(std::u32string_view scalars);
std::string fromScalar(char32_t c);
// First code point, or 0 for an empty text.
char32_t firstScalar(std::string_view text);

bool isMark(char32_t c);         // general category Mn, Mc or Me
bool isLetterOrMark(char32_t c); // general category L* or M*
bool isDecimalDigit(char32_t c); // general category Nd
bool isAlphabetic(char32_t c);   // property Alphabetic
bool isNumeric(char32_t c);      // has a numeric type
bool isWhiteSpace(char32_t c);   // property White_Space (new lines included)

// Letter or number as a character: decided by its first code point.
bool isLetterChar(std::string_view ch);
bool isNumberChar(std::string_view ch);
bool isWhiteSpaceChar(std::string_view ch);

// The text without its marks (Mn, Mc, Me).
std::string stripMarks(std::string_view text);
// White space and new lines removed at both ends.
std::string trim(std::string_view text);
// Canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace kqtyping::unicode

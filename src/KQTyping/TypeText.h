#pragma once
// Text functions of the typing kit's sessions: word ranges, hint masks and comparison keys.
// A letter here is a character whose first code point is an ASCII letter or lies in
// U+00C0..U+00FF. These rules differ on purpose from the study engine's text functions (which
// use Unicode letters); the two implementations are kept apart and share no code.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kqtyping::TypeText {

using Chars = std::vector<std::string>; // grapheme clusters

struct WordRange {
    int start = 0; // character index
    int end = 0;   // exclusive
    std::string text;
    bool operator==(const WordRange &) const = default;
};

// Character classes. An empty string stands for "no character".
bool isLetter(std::string_view ch);
bool isDigit(std::string_view ch); // sorts between "0" and "9"
bool isLD(std::string_view ch);    // letter or digit
bool isJoin(std::string_view ch);  // "-", "'" or U+2019

// Maximal runs of letters; a single joiner between two letters belongs to the word.
std::vector<WordRange> wordRanges(const Chars &chars);
// Whether a word ends just before position i.
bool wordEnds(const Chars &chars, int i);
// The word that ends before position i; empty when there is none.
std::string lastWord(const Chars &chars, int i);

// Display text and class ("", "m" masked, "hid" hidden) of the character at i (a valid index)
// at a hint level 0..5.
std::pair<std::string, std::string> mask(const Chars &chars, int i, int hint);
// The text as shown at a hint level: "…" at 0 and 1, masked at 2..4, itself at 5.
std::string veil(std::string_view text, int hint);

// Comparison key of a word: lower-case ASCII letters, digits, "-" and "_" for everything else,
// one character per character of the lower-cased text.
std::string slug(std::string_view text);
// Folded form of one typed character: no marks, lower case, plain quotes, dashes and spaces.
std::string norm(std::string_view ch);

} // namespace kqtyping::TypeText

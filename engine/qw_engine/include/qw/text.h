#pragma once

// Pure functions over typed text. A displayed character is one extended grapheme cluster of the
// text in normalization form C; every index and count here counts displayed characters. Any
// bytes are accepted: ill-formed UTF-8 is read as U+FFFD. Nothing fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/levels.h"
#include "qw/study_records.h"

namespace qw::text {

using Chars = std::vector<std::string>;

// A word of a line: [start, end) in displayed characters and its text.
struct WordRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;

    friend bool operator==(const WordRange &, const WordRange &) = default;
};

std::string nfc(std::string_view s);
// Displayed characters of nfc(s).
Chars graphemes(std::string_view s);

// Typographic dashes, quotes and the no-break space replaced by their ASCII forms.
std::string straighten(std::string_view s);
// Canonically decomposed, combining marks dropped, đ/Đ made d/D; not recomposed.
std::string strip_marks(std::string_view s);
// Comparison form of a key or an expected character: marks stripped, straightened, and lower-cased
// unless keep_case.
std::string norm(std::string_view s, bool keep_case);
// Memory-key form of a word: ASCII letters, digits and '-' kept, everything else '_'.
std::string slug(std::string_view s);

// Classes of one displayed character, by its first scalar.
bool is_letter(std::string_view c);
bool is_digit(std::string_view c);
bool is_ld(std::string_view c);
bool is_join(std::string_view c);
// Not empty and every scalar is white space.
bool is_space(std::string_view c);

// Words: a letter, then letters, with a joiner (' ’ -) allowed only between two letters.
std::vector<WordRange> word_ranges(const Chars &cs);
// A word ends just before position i.
bool word_ends(const Chars &cs, std::size_t i);
// The word that ends just before position i, passing over trailing punctuation.
std::optional<std::string> last_word(const Chars &cs, std::size_t i);

// How the character at i shows at a hint level, before it is typed.
std::pair<std::string, SemanticCharState> mask(const Chars &cs, std::size_t i, HintLevel hint);
// The text as shown at a hint level: "…" at 0, the text itself at 3.
std::string veil(std::string_view s, HintLevel hint);

} // namespace qw::text

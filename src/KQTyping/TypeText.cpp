/*
 * Classifies characters, finds words in a grapheme list, and derives hint displays and comparison
 * keys from text. The word functions share one rule: a joiner counts as part of a word only with a
 * letter on both sides. veil builds its output by calling mask for each character, while slug and
 * norm both strip marks and case before their own replacements. Everything is computed from the
 * arguments, so calls may come in any order.
 */
#include "KQTyping/TypeText.h"

#include "KQTyping/UnicodeText.h"

namespace kqtyping::TypeText {
namespace {

// Bounds-checked test that lets callers look one place past either end; an index outside the text
// answers false.
bool at(const Chars &chars, int i, bool (*test)(std::string_view)) {
    return i >= 0 && i < int(chars.size()) && test(chars[std::size_t(i)]);
}

bool isSpace(std::string_view ch) {
    return ch == " ";
}

char32_t plainForm(char32_t c) {
    switch (c) {
    case U'\u2019':
    case U'\u2018':
        return U'\'';
    case U'\u201C':
    case U'\u201D':
        return U'"';
    case U'\u2013':
    case U'\u2014':
        return U'-';
    case U'\u00A0':
        return U' ';
    default:
        return c;
    }
}

} // namespace

bool isLetter(std::string_view ch) {
    const char32_t c = unicode::firstScalar(ch);
    return !ch.empty() &&
           ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0xFF));
}

bool isDigit(std::string_view ch) {
    if (ch.empty())
        return false;
    const std::u32string s = unicode::scalars(unicode::nfc(ch));
    return s >= U"0" && s <= U"9";
}

bool isLD(std::string_view ch) {
    return isLetter(ch) || isDigit(ch);
}

bool isJoin(std::string_view ch) {
    if (ch.empty())
        return false;
    const std::string c = unicode::nfc(ch);
    return c == "-" || c == "'" || c == "\u2019";
}

std::vector<WordRange> wordRanges(const Chars &chars) {
    std::vector<WordRange> out;
    const int n = int(chars.size());
    int i = 0;
    while (i < n) {
        if (!isLetter(chars[std::size_t(i)])) {
            ++i;
            continue;
        }
        const int start = i;
        int j = i + 1;
        // A joiner is consumed together with the letter after it. "don't" is one range 0 to 5,
        // while "a--b" gives 0 to 1 and 3 to 4, because the first dash has no letter behind it.
        while (j < n) {
            if (isLetter(chars[std::size_t(j)]))
                ++j;
            else if (isJoin(chars[std::size_t(j)]) && at(chars, j + 1, isLetter))
                j += 2;
            else
                break;
        }
        out.push_back({start, j, unicode::join(chars, std::size_t(start), std::size_t(j))});
        i = j;
    }
    return out;
}

// In "don't" position 3 is no word end, since the apostrophe leads on to a letter; position 5, the
// end of the text, is one.
bool wordEnds(const Chars &chars, int i) {
    if (!at(chars, i - 1, isLetter))
        return false;
    if (i >= 0 && i < int(chars.size())) {
        if (isLetter(chars[std::size_t(i)]))
            return false;
        if (isJoin(chars[std::size_t(i)]) && at(chars, i + 1, isLetter))
            return false;
    }
    return true;
}

std::string lastWord(const Chars &chars, int i) {
    const int k = std::min(i, int(chars.size()));
    if (k <= 0)
        return {};
    int e = -1;
    // Punctuation between the word and i is skipped, so "Hello!" at 6 still gives "Hello". A space
    // or digit stops the search, and the result is then empty.
    for (int p = k - 1; p >= 0; --p) {
        const std::string &c = chars[std::size_t(p)];
        if (isLetter(c) || isDigit(c) || unicode::isWhiteSpaceChar(c)) {
            e = p;
            break;
        }
    }
    if (e < 0 || !isLetter(chars[std::size_t(e)]))
        return {};
    int start = e;
    while (start > 0) {
        const std::string &prev = chars[std::size_t(start - 1)];
        if (isLetter(prev))
            --start;
        else if (isJoin(prev) && at(chars, start - 2, isLetter))
            --start;
        else
            break;
    }
    return unicode::join(chars, std::size_t(start), std::size_t(e + 1));
}

std::pair<std::string, std::string> mask(const Chars &chars, int i, int hint) {
    const std::string &c = chars[std::size_t(i)];
    if (isLD(c)) {
        // A letter after a joiner does not start a word, so at hint 3 "it's" reads "i_'_" and the
        // s stays masked.
        const bool wordStart =
            i == 0 || !(isLD(chars[std::size_t(i - 1)]) || isJoin(chars[std::size_t(i - 1)]));
        if (hint >= 3 && wordStart)
            return {c, ""};
        return {"_", hint >= 2 ? "m" : "hid"};
    }
    // Punctuation appears from hint 2 on. Below that it becomes "_" too, and only spaces keep
    // their shape, which leaves word lengths visible.
    if (hint >= 2)
        return {c, ""};
    return {isSpace(c) ? " " : "_", "hid"};
}

// The ends of the scale are handled here because mask treats 3 and above alike. At 3, "It's ok"
// becomes "I_'_ o_".
std::string veil(std::string_view text, int hint) {
    if (hint >= 5)
        return std::string(text);
    if (hint <= 1)
        return "\u2026";
    const Chars chars = unicode::graphemes(text);
    std::string out;
    for (int i = 0; i < int(chars.size()); ++i)
        out += mask(chars, i, hint).first;
    return out;
}

std::string slug(std::string_view text) {
    // Decomposition has to come first: only then are accents separate code points that can be
    // dropped. "Café!" gives "cafe_", but "đi" gives "_i", since đ has no decomposition.
    const std::string folded = unicode::lower(unicode::stripMarks(unicode::nfd(text)));
    std::string out;
    for (const std::string &c : unicode::graphemes(folded)) {
        const bool keep =
            c.size() == 1 && ((c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z') ||
                              (c[0] >= '0' && c[0] <= '9') || c[0] == '-');
        out += keep ? c : "_";
    }
    return out;
}

// Applied to both the expected and the typed character, this lets a plain key match a styled one:
// "É" becomes "e" and a curly quote becomes a straight one.
std::string norm(std::string_view ch) {
    std::u32string s = unicode::scalars(unicode::lower(unicode::stripMarks(unicode::nfd(ch))));
    for (char32_t &c : s)
        c = plainForm(c);
    return unicode::fromScalars(s);
}

} // namespace kqtyping::TypeText

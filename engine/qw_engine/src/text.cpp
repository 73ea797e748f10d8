/*
 * Works on UTF-8 text as a list of grapheme clusters: it classifies clusters, finds words and
 * decides what a learner may see at a hint level. Comparison keys come from norm, which strips
 * marks, then straightens quotes and dashes, then lowers case unless told to keep it. The word
 * functions share one rule: a word is a run of letters in which a lone apostrophe or hyphen
 * belongs only when a letter stands on both sides. Positions are cluster indexes, not byte
 * offsets.
 */
#include "qw/text.h"

#include <algorithm>

#include "unicode.h"

namespace qw::text {

namespace {

char32_t straight(char32_t c) {
    switch (c) {
    case 0x2013:
    case 0x2014:
        return U'-';
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
        return U'\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
        return U'"';
    case 0x00A0:
        return U' ';
    default:
        return c;
    }
}

// Setting bit 0x20 folds ASCII case, so 'Q' (0x51) is tested as 'q' (0x71). U+00AA is the first
// alphabetic scalar after 'z', so nothing below it needs the property lookup.
bool letter_scalar(char32_t c) {
    if (c < 0xAA)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return uni::alphabetic(c);
}

bool letter_at(const Chars &cs, std::size_t i) {
    return i < cs.size() && is_letter(cs[i]);
}
bool join_at(const Chars &cs, std::size_t i) {
    return i < cs.size() && is_join(cs[i]);
}

std::string join(const Chars &cs, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to && k < cs.size(); ++k)
        out += cs[k];
    return out;
}

} // namespace

std::string nfc(std::string_view s) {
    return uni::nfc(s);
}

Chars graphemes(std::string_view s) {
    return uni::grapheme_clusters(uni::nfc(s));
}

std::string straighten(std::string_view s) {
    if (uni::is_ascii(s))
        return std::string(s);
    std::u32string u = uni::decode(s);
    for (char32_t &c : u)
        c = straight(c);
    return uni::encode(u);
}

std::string strip_marks(std::string_view s) {
    if (uni::is_ascii(s))
        return std::string(s);
    // Form D splits a letter from its marks: U+1EBF becomes e, U+0302, U+0301, and dropping the
    // marks leaves a plain e.
    const std::u32string u = uni::decode(uni::nfd(s));
    std::string out;
    out.reserve(u.size());
    for (char32_t c : u) {
        if (uni::mark(c))
            continue;
        // The barred d has no canonical decomposition, so form D leaves it whole and it must be
        // mapped by hand.
        if (c == 0x0111)
            c = U'd';
        else if (c == 0x0110)
            c = U'D';
        uni::append(out, c);
    }
    return out;
}

std::string norm(std::string_view s, bool keep_case) {
    std::string t = straighten(strip_marks(s));
    return keep_case ? t : uni::lower(t);
}

std::string slug(std::string_view s) {
    const std::u32string u = uni::decode(uni::lower(strip_marks(s)));
    std::string out;
    out.reserve(u.size());
    for (char32_t c : u) {
        // Each scalar gives exactly one output byte, and the kept ones are ASCII, so the cast
        // loses nothing. "Cà phê" becomes "ca_phe".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        out.push_back(keep ? static_cast<char>(c) : '_');
    }
    return out;
}

bool is_letter(std::string_view c) {
    return !c.empty() && letter_scalar(uni::first_scalar(c));
}

bool is_digit(std::string_view c) {
    return !c.empty() && c[0] >= '0' && c[0] <= '9';
}

bool is_ld(std::string_view c) {
    return is_letter(c) || is_digit(c);
}

bool is_join(std::string_view c) {
    if (c.empty())
        return false;
    const char32_t f = uni::first_scalar(c);
    return f == U'\'' || f == 0x2019 || f == U'-';
}

bool is_space(std::string_view c) {
    if (c.empty())
        return false;
    std::size_t n = 0;
    for (char32_t s : uni::decode(c)) {
        if (!uni::white_space(s))
            return false;
        ++n;
    }
    return n > 0;
}

std::vector<WordRange> word_ranges(const Chars &cs) {
    std::vector<WordRange> out;
    const std::size_t n = cs.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_letter(cs[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // cs[j - 1] is a letter on every pass, so a range can't end in a joiner. In "don't" j goes
        // 1, 2, 3, then jumps to 5 because a letter follows the apostrophe; "rock-" stops at 4.
        std::size_t j = i + 1;
        while (j < n) {
            if (is_letter(cs[j]))
                ++j;
            else if (is_join(cs[j]) && letter_at(cs, j + 1))
                j += 2;
            else
                break;
        }
        out.push_back({start, j, join(cs, start, j)});
        i = j;
    }
    return out;
}

bool word_ends(const Chars &cs, std::size_t i) {
    if (i == 0 || i > cs.size() || !is_letter(cs[i - 1]))
        return false;
    if (letter_at(cs, i))
        return false;
    return !(join_at(cs, i) && letter_at(cs, i + 1));
}

// Looks only at clusters before i, so an index inside a word gives just its first part. For
// "end.)" with i = 5, e falls to 3 and the result is "end"; a digit or space met first gives no
// word.
std::optional<std::string> last_word(const Chars &cs, std::size_t i) {
    std::size_t e = std::min(i, cs.size());
    // Pass back over punctuation to the last letter, digit or space.
    while (e > 0 && !is_ld(cs[e - 1]) && !is_space(cs[e - 1]))
        --e;
    if (e == 0 || !is_letter(cs[e - 1]))
        return std::nullopt;
    const std::size_t k = e - 1;
    std::size_t start = k;
    while (start > 0) {
        if (is_letter(cs[start - 1]))
            --start;
        else if (start >= 2 && is_join(cs[start - 1]) && is_letter(cs[start - 2]))
            start -= 2;
        else
            break;
    }
    return join(cs, start, k + 1);
}

std::pair<std::string, SemanticCharState> mask(const Chars &cs, std::size_t i, HintLevel hint) {
    if (i >= cs.size())
        return {"", SemanticCharState::Hidden};
    const std::string &c = cs[i];
    const int h = hint.value();
    if (h == 3)
        return {c, SemanticCharState::Untyped};
    if (is_ld(c)) {
        if (h == 0)
            return {"_", SemanticCharState::Hidden};
        // Level 2 shows a letter or digit only if no letter, digit or joiner precedes it, so
        // "don't" appears as "d__'_".
        if (h == 2 && (i == 0 || !(is_ld(cs[i - 1]) || is_join(cs[i - 1]))))
            return {c, SemanticCharState::HintFirstLetter};
        return {"_", SemanticCharState::HintMasked};
    }
    if (h == 0)
        return {is_space(c) ? " " : "_", SemanticCharState::Hidden};
    return {c, SemanticCharState::Untyped};
}

std::string veil(std::string_view s, HintLevel hint) {
    const int h = hint.value();
    // The whole text collapses to one ellipsis, so its length is not given away either.
    if (h == 0)
        return "\u2026";
    if (h == 3)
        return uni::valid(s);
    const Chars cs = graphemes(s);
    std::string out;
    for (std::size_t i = 0; i < cs.size(); ++i)
        out += mask(cs, i, hint).first;
    return out;
}

} // namespace qw::text

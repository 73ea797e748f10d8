/*
 * Decodes and encodes UTF-8 and provides normal forms, cluster splitting, case mapping and
 * character properties, using ICU for the harder cases. Decoding goes through next_scalar, which
 * turns bad bytes into U+FFFD instead of failing. The string functions first try cheap paths for
 * ASCII or plainly composed text. When ICU reports an error, normalizing returns the repaired text
 * and splitting falls back to one cluster per scalar.
 */
#include "unicode.h"

#include <climits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

namespace qw::uni {

bool is_ascii(std::string_view s) {
    for (unsigned char b : s)
        if (b >= 0x80)
            return false;
    return true;
}

namespace {

// Decodes one scalar at s[i], advancing i. An ill-formed sequence yields U+FFFD and consumes its
// maximal subpart, so each bad sequence becomes exactly one replacement character.
char32_t next_scalar(std::string_view s, std::size_t &i) {
    const std::size_t n = s.size();
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int need = 0;
    char32_t c = 0;
    // Allowed range for the next continuation byte. Some lead bytes narrow it for the first one,
    // which rules out overlong forms, surrogates and values past the Unicode limit.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which must take
    // one byte.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        ++i;
        return kReplacement;
    }
    std::size_t j = i + 1;
    for (int k = 0; k < need; ++k) {
        if (j >= n) {
            i = j;
            return kReplacement;
        }
        const auto t = static_cast<unsigned char>(s[j]);
        // The offending byte is not consumed, so it gets decoded on its own: E2 41 gives U+FFFD
        // and then 'A'.
        if (t < lo || t > hi) {
            i = j;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E1 BA BF goes from 0x1 to 0x7A to 0x1EBF.
        c = (c << 6) | (t & 0x3F);
        ++j;
        // The narrowed range applies to the first continuation byte only.
        lo = 0x80;
        hi = 0xBF;
    }
    i = j;
    return c;
}

bool well_formed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        if (next_scalar(s, i) == kReplacement) {
            // A literal U+FFFD in the input is well-formed (3 bytes).
            if (i - at != 3 || static_cast<unsigned char>(s[at]) != 0xEF)
                return false;
        }
    }
    return true;
}

const icu::Normalizer2 *nfc_instance() {
    UErrorCode st = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be deleted. It is fetched once, and stays null if
    // that fails, which normalize checks for.
    static const icu::Normalizer2 *n = icu::Normalizer2::getNFCInstance(st);
    return n;
}

const icu::Normalizer2 *nfd_instance() {
    UErrorCode st = U_ZERO_ERROR;
    static const icu::Normalizer2 *n = icu::Normalizer2::getNFDInstance(st);
    return n;
}

// Text made only of scalars below U+0300 and precomposed Vietnamese letters (U+1EA0..U+1EF9)
// is already in form C: all of them are stable and none combines with its neighbours.
bool plainly_composed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = next_scalar(s, i);
        // Ill-formed bytes decode to U+FFFD, which is rejected here, so accepted text is also
        // known to be well-formed and can be returned as it is.
        if (c >= 0x300 && !(c >= 0x1EA0 && c <= 0x1EF9))
            return false;
        if (c == kReplacement)
            return false;
    }
    return true;
}

std::string normalize(const icu::Normalizer2 *norm, std::string_view s) {
    if (is_ascii(s))
        return std::string(s); // ASCII is in every normal form
    // Ill-formed bytes are replaced first, so even the fallback returns are valid UTF-8. The size
    // limit is there because ICU takes lengths as int32_t.
    std::string text = valid(s);
    if (!norm || text.size() > INT32_MAX)
        return text;
    UErrorCode st = U_ZERO_ERROR;
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (norm->isNormalizedUTF8(piece, st) && U_SUCCESS(st))
        return text;
    // ICU calls do nothing when passed a failed status, so it must be reset before the next one.
    st = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    norm->normalizeUTF8(0, piece, sink, nullptr, st);
    return U_SUCCESS(st) ? out : text;
}

icu::BreakIterator *character_iterator() {
    // A break iterator holds its text and position, so threads can't share one. The thread keeps
    // ownership of the returned pointer. If creation fails, it stays null for that thread and
    // isn't tried again.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
        if (U_FAILURE(st))
            bi.reset();
        return bi;
    }();
    return it.get();
}

// One cluster per scalar, CR LF kept together: exact for text that plainly_composed accepts
// (no scalar in it extends a cluster), and the fallback when ICU cannot segment.
std::vector<std::string> scalar_split(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        if (next_scalar(s, i) == U'\r' && i < s.size() && s[i] == '\n')
            ++i;
        out.emplace_back(s.substr(at, i - at));
    }
    return out;
}

// Maps the whole string at once, since a mapping can change its length or depend on neighbouring
// letters. The root locale keeps the result independent of the user's language settings.
std::string map_case(std::string_view s, bool to_lower) {
    if (is_ascii(s)) {
        std::string out(s);
        for (char &ch : out) {
            if (to_lower && ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
            else if (!to_lower && ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
        }
        return out;
    }
    const std::string text = valid(s);
    if (text.size() > INT32_MAX)
        return text;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (to_lower)
        u.toLower(icu::Locale::getRoot());
    else
        u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

char32_t first_of_mapping(char32_t c, bool to_lower) {
    // A scalar above U+FFFF takes two UTF-16 units.
    UChar src[2];
    int32_t len = 0;
    UBool err = false;
    U16_APPEND(src, len, 2, static_cast<UChar32>(c), err);
    if (err)
        return c;
    UChar dst[8];
    UErrorCode st = U_ZERO_ERROR;
    const int32_t n = to_lower ? u_strToLower(dst, 8, src, len, "", &st)
                               : u_strToUpper(dst, 8, src, len, "", &st);
    if (U_FAILURE(st) || n <= 0)
        return c;
    UChar32 first;
    // Only the first scalar of the mapping is kept: ß maps to "SS" in upper case, so the result is
    // 'S'.
    U16_GET(dst, 0, 0, n, first);
    return static_cast<char32_t>(first);
}

} // namespace

std::u32string decode(std::string_view s) {
    std::u32string out;
    // Each scalar uses at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size())
        out.push_back(next_scalar(s, i));
    return out;
}

// Empty input gives 0, the same as text starting with a NUL.
char32_t first_scalar(std::string_view s) {
    if (s.empty())
        return 0;
    std::size_t i = 0;
    return next_scalar(s, i);
}

void append(std::string &out, char32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced and the
    // output stays well-formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four bits go in the lead byte and six in each of the next two: U+2019 becomes E2 80 99.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        append(out, c);
    return out;
}

std::string valid(std::string_view s) {
    if (is_ascii(s) || well_formed(s))
        return std::string(s);
    return encode(decode(s));
}

std::string nfc(std::string_view s) {
    if (plainly_composed(s))
        return std::string(s);
    return normalize(nfc_instance(), s);
}
// The plainly_composed shortcut can't serve here, because precomposed letters are just what form D
// has to split.
std::string nfd(std::string_view s) {
    return normalize(nfd_instance(), s);
}

// The clusters are consecutive slices of the input, so joining them gives the same bytes back.
// Callers that need normalized clusters must normalize first.
std::vector<std::string> grapheme_clusters(std::string_view s) {
    std::vector<std::string> out;
    if (s.empty())
        return out;
    if (is_ascii(s)) {
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                out.emplace_back("\r\n");
                ++i;
            } else {
                out.emplace_back(1, s[i]);
            }
        }
        return out;
    }
    if (plainly_composed(s))
        return scalar_split(s);
    icu::BreakIterator *bi = character_iterator();
    if (!bi || s.size() > INT32_MAX)
        return scalar_split(s);
    UErrorCode st = U_ZERO_ERROR;
    // Opening the UTF-8 bytes directly makes the boundaries byte offsets, which substr can use
    // without converting from UTF-16.
    UText *ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &st);
    if (U_FAILURE(st)) {
        utext_close(ut);
        return scalar_split(s);
    }
    // The iterator outlives this call but keeps referring to the bytes of s, so each use must set
    // new text before moving it.
    bi->setText(ut, st);
    if (U_FAILURE(st)) {
        utext_close(ut);
        return scalar_split(s);
    }
    int32_t start = bi->first();
    for (int32_t end = bi->next(); end != icu::BreakIterator::DONE; start = end, end = bi->next())
        out.emplace_back(
            s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    utext_close(ut);
    return out;
}

bool alphabetic(char32_t c) {
    if (c < 0x80)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool white_space(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool mark(char32_t c) {
    // The first combining mark is U+0300, so Latin letters below it skip the category lookup.
    if (c < 0x300)
        return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

std::string lower(std::string_view s) {
    return map_case(s, true);
}
std::string upper(std::string_view s) {
    return map_case(s, false);
}

char32_t first_lower(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    return first_of_mapping(c, true);
}

char32_t first_upper(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    return first_of_mapping(c, false);
}

} // namespace qw::uni

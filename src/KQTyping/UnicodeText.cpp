/*
 * Adapts ICU to UTF-8 strings. Normalization, grapheme splitting and case mapping convert to ICU's
 * UTF-16 strings and back, while the code point functions decode UTF-8 directly and carry
 * trimming, mark removal and the character tests. The only state is a break iterator held per
 * thread. ICU failures are not reported: normalization returns its input, and splitting falls back
 * to code points.
 */
#include "KQTyping/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace kqtyping::unicode {
namespace {

// Ill-formed bytes turn into U+FFFD here, so a round trip need not return the same bytes. The
// length is narrowed to 32 bits, which limits the text size.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string toUtf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string normalize(std::string_view text, bool compose) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns these shared instances, so they must not be deleted.
    const icu::Normalizer2 *n = compose ? icu::Normalizer2::getNFCInstance(status)
                                        : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    icu::UnicodeString out = n->normalize(toUnicode(text), status);
    if (U_FAILURE(status))
        return std::string(text);
    return toUtf8(out);
}

} // namespace

std::string nfc(std::string_view text) {
    return normalize(text, true);
}
std::string nfd(std::string_view text) {
    return normalize(text, false);
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty())
        return out;
    icu::UnicodeString u = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    // The break iterator is costly to create; one per thread is reused.
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The initializer runs once per thread, so a failed creation leaves this null for all later
    // calls there. In this fallback a letter and its combining mark become two entries.
    if (!it) {
        for (char32_t c : scalars(text))
            out.push_back(fromScalar(c));
        return out;
    }
    // The iterator refers to u rather than owning it, so u must stay alive and unchanged until the
    // loop ends. Setting the text on each call also discards the previous position.
    it->setText(u);
    int32_t start = it->first();
    // Boundaries are UTF-16 offsets, not bytes. For e, U+0301, a they are 0, 2 and 3, which yields
    // two strings.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(toUtf8(icu::UnicodeString(u, start, end - start)));
    return out;
}

std::string join(const std::vector<std::string> &chars, std::size_t from, std::size_t to) {
    std::string out;
    // Clamping makes the default npos mean the end; a start at or past it gives an empty string.
    to = std::min(to, chars.size());
    for (std::size_t i = from; i < to; ++i)
        out += chars[i];
    return out;
}

// The root locale keeps the result independent of the user's language: "I" becomes "i" even on a
// Turkish system.
std::string lower(std::string_view text) {
    icu::UnicodeString u = toUnicode(text);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

// The length may change, as "ß" becomes "SS", so indices into the original do not carry over.
std::string upper(std::string_view text) {
    icu::UnicodeString u = toUnicode(text);
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

std::u32string scalars(std::string_view text) {
    std::u32string out;
    const auto *s = reinterpret_cast<const uint8_t *>(text.data());
    int32_t i = 0, length = int32_t(text.size());
    while (i < length) {
        UChar32 c;
        // Advances i past the sequence it read and gives a negative value for ill-formed input, so
        // the loop moves on even through broken text.
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
    }
    return out;
}

std::string fromScalar(char32_t c) {
    char buf[4];
    int32_t i = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t *>(buf), i, 4, UChar32(c), error);
    // Surrogates and values above U+10FFFF have no UTF-8 form; these bytes encode U+FFFD.
    if (error)
        return "\xEF\xBF\xBD";
    return std::string(buf, std::size_t(i));
}

std::string fromScalars(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        out += fromScalar(c);
    return out;
}

char32_t firstScalar(std::string_view text) {
    if (text.empty())
        return 0;
    const auto *s = reinterpret_cast<const uint8_t *>(text.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, int32_t(text.size()), c);
    return c < 0 ? U'\uFFFD' : char32_t(c);
}

// Each general category is one bit in the mask, so a single AND covers all three mark categories.
bool isMark(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}
bool isLetterOrMark(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}
bool isDecimalDigit(char32_t c) {
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}
bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}
// Wider than isDecimalDigit: "½" passes here but not there.
bool isNumeric(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isWhiteSpace(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool isLetterChar(std::string_view ch) {
    return !ch.empty() && isAlphabetic(firstScalar(ch));
}
bool isNumberChar(std::string_view ch) {
    return !ch.empty() && isNumeric(firstScalar(ch));
}
bool isWhiteSpaceChar(std::string_view ch) {
    return !ch.empty() && isWhiteSpace(firstScalar(ch));
}

// Removes only marks that are code points of their own. U+00E9 keeps its accent, while e followed
// by U+0301 loses it, so callers decompose first.
std::string stripMarks(std::string_view text) {
    std::u32string out;
    for (char32_t c : scalars(text))
        if (!isMark(c))
            out.push_back(c);
    return fromScalars(out);
}

std::string trim(std::string_view text) {
    std::u32string s = scalars(text);
    std::size_t b = 0, e = s.size();
    while (b < e && isWhiteSpace(s[b]))
        ++b;
    // The guard against b ends the scan on an all-white-space text, which then gives an empty
    // string.
    while (e > b && isWhiteSpace(s[e - 1]))
        --e;
    return fromScalars(s.substr(b, e - b));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    return nfc(a) == nfc(b);
}

} // namespace kqtyping::unicode

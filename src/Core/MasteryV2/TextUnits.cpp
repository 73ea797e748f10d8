/*
 * Each helper converts its UTF-8 input to ICU's UTF-16 string, works there and converts the result
 * back where it returns text. Indexes inside the functions therefore count UTF-16 units, not
 * bytes, and are moved with moveIndex32 so that a surrogate pair is not split.
 */
#include "MasteryV2/TextUnits.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace masteryv2::text {

namespace {

icu::UnicodeString u(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString &s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The instance getter chooses the normal form. If ICU cannot supply it or the normalization fails,
// the text comes back unchanged, so callers get no sign of the failure.
std::string normalize(std::string_view s, const icu::Normalizer2 *(*instance)(UErrorCode &)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *n = instance(status);
    if (U_FAILURE(status))
        return std::string(s);
    icu::UnicodeString out = n->normalize(u(s), status);
    return U_FAILURE(status) ? std::string(s) : utf8(out);
}

// Follows the Unicode White_Space property: a no-break space counts, a zero width space does not.
bool isSpace(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x85;
}

} // namespace

std::vector<std::string> graphemes(std::string_view s) {
    std::vector<std::string> out;
    icu::UnicodeString us = u(s);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the text is split by code point, so e followed by a combining acute
    // gives two entries instead of one.
    if (U_FAILURE(status)) {
        for (int32_t i = 0; i < us.length();) {
            int32_t start = i;
            i = us.moveIndex32(i, 1);
            out.push_back(utf8(us.tempSubStringBetween(start, i)));
        }
        return out;
    }
    // The iterator refers to us rather than owning a copy, so us must stay alive and unchanged
    // during the loop.
    it->setText(us);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(utf8(us.tempSubStringBetween(start, end)));
    return out;
}

std::string nfc(std::string_view s) {
    return normalize(s, &icu::Normalizer2::getNFCInstance);
}

std::string nfd(std::string_view s) {
    return normalize(s, &icu::Normalizer2::getNFDInstance);
}

std::string lower(std::string_view s) {
    icu::UnicodeString us = u(s);
    // The root locale keeps the result independent of the user's language: "I" becomes "i" under
    // Turkish settings too.
    us.toLower(icu::Locale::getRoot());
    return utf8(us);
}

std::string trimmed(std::string_view s) {
    icu::UnicodeString us = u(s);
    int32_t begin = 0, end = us.length();
    while (begin < end && isSpace(us.char32At(begin)))
        begin = us.moveIndex32(begin, 1);
    // For a text of white space alone, begin has already reached end, so this loop does not run
    // and the result is empty.
    while (end > begin) {
        int32_t prev = us.moveIndex32(end, -1);
        if (!isSpace(us.char32At(prev)))
            break;
        end = prev;
    }
    return utf8(us.tempSubStringBetween(begin, end));
}

bool hasWhiteSpace(std::string_view s) {
    icu::UnicodeString us = u(s);
    for (int32_t i = 0; i < us.length(); i = us.moveIndex32(i, 1))
        if (isSpace(us.char32At(i)))
            return true;
    return false;
}

} // namespace masteryv2::text

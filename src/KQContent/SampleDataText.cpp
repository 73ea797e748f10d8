/*
 * Checks UTF-8, trims it by whole code points and reads strict decimal integers. Both trim
 * functions hand a predicate to one walker, which narrows a range from each end and copies only
 * what remains. Nothing is kept between calls.
 */
#include "KQContent/SampleDataText.h"

#include <charconv>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kqcontent::sampletext {

namespace {

// Trims code points matching `drop` from both ends, walking the UTF-8 text directly.
template <typename Pred> std::string trimIf(std::string_view text, Pred drop) {
    const auto *s = reinterpret_cast<const uint8_t *>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // An ill-formed sequence decodes to a negative value and ends the trim, so broken bytes
        // stay in the result and never reach the predicate.
        if (c < 0 || !drop(c))
            break;
        start = next;
    }
    int32_t end = length;
    // Going back no further than `start` makes a text of dropped characters alone, such as " / "
    // in the slash trim, end as an empty string.
    while (end > start) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(s, start, prev, c);
        if (c < 0 || !drop(c))
            break;
        end = prev;
    }
    return std::string(text.substr(size_t(start), size_t(end - start)));
}

} // namespace

bool isValidUtf8(std::string_view text) {
    const auto *s = reinterpret_cast<const uint8_t *>(text.data());
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string trimWhitespace(std::string_view text) {
    return trimIf(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string trimSlashesAndWhitespace(std::string_view text) {
    return trimIf(text, [](UChar32 c) { return c == '/' || u_isUWhiteSpace(c) != 0; });
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // One sign is already gone, so this refuses a second: "+-5" leaves "-5", which from_chars
    // would accept.
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Parse with the sign attached so that the most negative value stays in range.
    std::string signedDigits = negative ? "-" + std::string(digits) : std::string(digits);
    std::int64_t value = 0;
    const char *end = signedDigits.data() + signedDigits.size();
    auto [ptr, ec] = std::from_chars(signedDigits.data(), end, value);
    // Only digits get this far, so a failure means a value out of range, such as
    // 9223372036854775808 without a minus.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace kqcontent::sampletext

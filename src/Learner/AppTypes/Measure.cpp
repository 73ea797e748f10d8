/*
 * Works out typing speed and accuracy as whole numbers and phrases the distance between two dates.
 * Both figures pass through roundToInteger, which keeps extreme values within range. The date
 * phrase comes from ICU and then has its first letter lower-cased.
 */
#include "Learner/AppTypes/Measure.h"

#include "KQTyping/UnicodeText.h"
#include "Localization/Localization.h"

#include <cmath>

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace apptypes {

namespace {
// Rounds half away from zero, holding values outside the range of long long at its ends.
long long roundToInteger(double x) {
    // NaN fails both range tests below, and converting it to an integer is undefined.
    if (std::isnan(x))
        return 0;
    if (x >= 9.2e18)
        return 9'200'000'000'000'000'000LL;
    if (x <= -9.2e18)
        return -9'200'000'000'000'000'000LL;
    return static_cast<long long>(std::round(x));
}
} // namespace

long long Measure::wpm() const {
    double minutes = ms / 60000.0;
    // Written as a negation so that NaN also gives 0.
    if (!(minutes > 0.03))
        return 0;
    return roundToInteger((static_cast<double>(ok) / 5.0) / minutes);
}

long long Measure::acc() const {
    if (total <= 0)
        return 100;
    // 45 correct keys of 48 are 93.75 percent, shown as 94.
    return roundToInteger(static_cast<double>(ok) * 100.0 / static_cast<double>(total));
}

std::string lowercasingFirst(const std::string &text) {
    std::vector<std::string> chars = kqtyping::unicode::graphemes(text);
    if (chars.empty())
        return text;
    return kqtyping::unicode::lower(chars.front()) + kqtyping::unicode::join(chars, 1);
}

std::string inSentence(Date date, Date now) {
    double delta = date.sinceReference - now.sinceReference; // seconds, positive in the future
    // An unusable difference is treated as no difference.
    if (!std::isfinite(delta))
        delta = 0;
    const double a = std::fabs(delta);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double per = 1;
    // The largest unit that fits wins: 360 days are 12 months of 30 days, not yet a year.
    if (a >= 365 * 86400.0)
        unit = UDAT_REL_UNIT_YEAR, per = 365 * 86400.0;
    else if (a >= 30 * 86400.0)
        unit = UDAT_REL_UNIT_MONTH, per = 30 * 86400.0;
    else if (a >= 7 * 86400.0)
        unit = UDAT_REL_UNIT_WEEK, per = 7 * 86400.0;
    else if (a >= 86400.0)
        unit = UDAT_REL_UNIT_DAY, per = 86400.0;
    else if (a >= 3600.0)
        unit = UDAT_REL_UNIT_HOUR, per = 3600.0;
    else if (a >= 60.0)
        unit = UDAT_REL_UNIT_MINUTE, per = 60.0;
    // Drops the fraction, so 13 days ago counts as one week ago.
    double value = std::trunc(delta / per);

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(l10n::isEnglish() ? "en" : "vi");
    icu::RelativeDateTimeFormatter fmt(locale, nullptr, UDAT_STYLE_LONG,
                                       UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    fmt.format(value, unit, out, status);
    if (U_FAILURE(status))
        return {};
    std::string text;
    out.toUTF8String(text);
    return lowercasingFirst(text);
}

} // namespace apptypes

/*
 * Turns the figures of one answer into a reason line, and a review interval into a line about the
 * next review. describe() takes the first case that matches, so a single slip must be tested
 * before the general error cases. Numbers are rounded and capped before l10n::tr fills them in.
 */
#include "Learner/MasteryV2/MasteryReasonFormatter.h"

#include "Localization/Localization.h"
#include "Learner/MasteryV2/HintLevels.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace masteryv2::MasteryReasonFormatter {

namespace {

// Rounds half away from zero; values beyond a century of days are held there.
long long roundedCapped(double x) {
    // clamp lets NaN through and casting that to an integer is undefined, so callers rule it out
    // first: describe() by its >= 3000 test, nextReviewLabel() by isfinite.
    constexpr double kCap = 3'650'000.0;
    return static_cast<long long>(std::round(std::clamp(x, -kCap, kCap)));
}

} // namespace

std::string describe(long long errs, bool skipped, int hintV2, double typingMs, double firstKeyMs,
                     std::optional<kqtyping::FluencyGrade> grade) {
    const std::string hint = HintLevelConfig::nameFor(hintV2);
    if (skipped)
        return l10n::tr("Bỏ qua, gợi ý %@", {hint});
    if (errs == 1 && grade == kqtyping::FluencyGrade::slip)
        return l10n::tr("1 lỗi, gõ nhanh: coi là trượt tay");
    if (errs != 0 && firstKeyMs >= 3000) {
        long long pause = roundedCapped(firstKeyMs / 1000.0);
        return l10n::tr("%lld lỗi, khựng %lld giây, gợi ý %@", {errs, pause, hint});
    }
    if (errs != 0)
        return l10n::tr("%lld lỗi, gợi ý %@", {errs, hint});
    if (grade == kqtyping::FluencyGrade::fluent && typingMs > 0) {
        // Locale-independent "%.1f".
        char buf[64];
        // The cap limits the text to 15 characters, so even an infinite time fits buf. 2345 ms
        // gives "2.3", then "2,3".
        auto res = std::to_chars(buf, buf + sizeof buf, std::min(typingMs / 1000.0, 1e12),
                                 std::chars_format::fixed, 1);
        std::string seconds(buf, res.ptr);
        std::replace(seconds.begin(), seconds.end(), '.', ',');
        return l10n::tr("0 lỗi, %@ giây, gợi ý %@", {seconds, hint});
    }
    return l10n::tr("0 lỗi, gợi ý %@", {hint});
}

std::string nextReviewLabel(std::optional<double> intervalDays, int mastery) {
    if (mastery >= 5)
        return l10n::tr("ôn sau %lld ngày", {9LL});
    // An interval that is not a number says nothing; fall back to the stage as
    // for none.
    double d = intervalDays && std::isfinite(*intervalDays)
                   ? *intervalDays
                   : static_cast<double>(std::max(mastery, 1));
    if (d < 1) {
        // Half a day gives 12 hours; 0.01 days round to 0 and are raised to 1.
        long long hours = std::max(1LL, roundedCapped(d * 24));
        return l10n::tr("ôn sau %lld giờ", {hours});
    }
    long long days = roundedCapped(d);
    // Tested after rounding: 1.4 days count as tomorrow, 1.5 become 2 days.
    if (days == 1)
        return l10n::tr("ôn ngày mai");
    return l10n::tr("ôn sau %lld ngày", {days});
}

} // namespace masteryv2::MasteryReasonFormatter

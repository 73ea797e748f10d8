/*
 * Checks the short texts that explain a change of mastery and say when an item is next due. The
 * tables feed describe and nextReviewLabel values on both sides of each rounding step or limit and
 * compare whole Vietnamese lines. The last test switches the language and looks only for the
 * numbers, so the English wording stays free to change.
 */
#include "Learner/MasteryV2/MasteryReasonFormatter.h"

#include "Localization/Localization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace masteryv2;
using kqtyping::FluencyGrade;

TEST(MasteryReason, Describe) {
    struct Case {
        long long errs;
        bool skipped;
        int hint;
        double typingMs, firstKeyMs;
        std::optional<FluencyGrade> grade;
        std::string expected;
    };
    // A skip comes first and hides errors and grade. A pause is rounded, 3499 to 3 and 3500 to 4,
    // but the limit applies before rounding: 2999 shows nothing, though it would round to 3.
    // Typing time appears for a fluent answer when it is above zero, with a decimal comma: 2345
    // gives "2,3".
    const std::vector<Case> cases{
        {3, true, 2, 4000, 5000, FluencyGrade::slip, "Bỏ qua, gợi ý Chữ đầu"},
        {1, false, 2, 900, 5000, FluencyGrade::slip, "1 lỗi, gõ nhanh: coi là trượt tay"},
        {2, false, 2, 4000, 3499, std::nullopt, "2 lỗi, khựng 3 giây, gợi ý Chữ đầu"},
        {2, false, 2, 4000, 3500, std::nullopt, "2 lỗi, khựng 4 giây, gợi ý Chữ đầu"},
        {2, false, 2, 4000, 2999, std::nullopt, "2 lỗi, gợi ý Chữ đầu"},
        {1, false, 3, 4000, 100, FluencyGrade::steady, "1 lỗi, gợi ý Hiện chữ"},
        {-1, false, 0, 4000, 100, std::nullopt, "-1 lỗi, gợi ý Không gợi ý"},
        {0, false, 1, 4000, 100, FluencyGrade::steady, "0 lỗi, gợi ý Số chữ"},
        {0, false, 1, 4000, 100, FluencyGrade::fluent, "0 lỗi, 4,0 giây, gợi ý Số chữ"},
        {0, false, 1, 2345, 100, FluencyGrade::fluent, "0 lỗi, 2,3 giây, gợi ý Số chữ"},
        {0, false, 1, 0, 100, FluencyGrade::fluent, "0 lỗi, gợi ý Số chữ"},
        {0, false, 9, 12345, 100, FluencyGrade::fluent, "0 lỗi, 12,3 giây, gợi ý Hiện chữ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MasteryReasonFormatter::describe(c.errs, c.skipped, c.hint, c.typingMs,
                                                   c.firstKeyMs, c.grade),
                  c.expected);
}

TEST(MasteryReason, NextReview) {
    struct Case {
        std::optional<double> interval;
        int mastery;
        std::string expected;
    };
    // Below one day the label counts hours and shows at least one: 0.5 gives 12, while 0.01 is
    // 0.24 hours and becomes 1. From there days are rounded, so 1.4 is tomorrow and 1.5 is 2 days,
    // and 30 is held to 9. With no interval, or NaN, mastery decides.
    const std::vector<Case> cases{
        {0.5, 2, "ôn sau 12 giờ"},
        {0.01, 2, "ôn sau 1 giờ"},
        {-3, 2, "ôn sau 1 giờ"},
        {1.4, 2, "ôn ngày mai"},
        {1.5, 2, "ôn sau 2 ngày"},
        {std::nullopt, 3, "ôn sau 3 ngày"},
        {std::nullopt, 0, "ôn ngày mai"},
        {std::nullopt, 1, "ôn ngày mai"},
        {30, 5, "ôn sau 9 ngày"},
        {std::nullopt, 7, "ôn sau 9 ngày"},
        {std::nan(""), 4, "ôn sau 4 ngày"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MasteryReasonFormatter::nextReviewLabel(c.interval, c.mastery), c.expected)
            << c.interval.value_or(-1) << " " << c.mastery;
}

TEST(MasteryReason, EnglishLinesKeepTheirValues) {
    l10n::setLanguage("en");
    std::string reason = MasteryReasonFormatter::describe(2, false, 2, 4000, 3499, std::nullopt);
    std::string review = MasteryReasonFormatter::nextReviewLabel(0.5, 2);
    // Put back before the checks, as the tests above expect Vietnamese text.
    l10n::setLanguage("vi");
    // The 3 comes from 3499 ms rounded to seconds. The searches for Vietnamese words must find
    // nothing, which shows the switch took effect.
    EXPECT_NE(reason.find('2'), std::string::npos);
    EXPECT_NE(reason.find('3'), std::string::npos);
    EXPECT_EQ(reason.find("lỗi"), std::string::npos);
    EXPECT_NE(review.find("12"), std::string::npos);
    EXPECT_EQ(review.find("ôn"), std::string::npos);
}

} // namespace

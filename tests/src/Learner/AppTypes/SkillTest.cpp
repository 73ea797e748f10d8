/*
 * Checks the small value types around a lesson: skill and review names, their texts in two
 * languages, the order of hint rounds, typing speed and accuracy, and relative dates. The
 * interface language is global state. The tests that switch it end in Vietnamese, which the title
 * test also expects to find at its start, so a new test that changes the language has to put it
 * back.
 */
#include "Learner/AppTypes/Skill.h"
#include "Learner/AppTypes/Measure.h"

#include "Localization/Localization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace apptypes;

// Raw values are the names used in saved data, so each must survive the trip to text and back.
// Matching is by exact case, and an unknown name gives no value instead of a default.
TEST(Skill, RawValuesMatchExactly) {
    for (auto v : Skill::allCases)
        EXPECT_EQ(Skill::fromRaw(Skill(v).rawValue()), Skill(v));
    EXPECT_EQ(Skill::fromRaw("vocab"), Skill::vocab);
    EXPECT_EQ(Skill::fromRaw("Vocab"), std::nullopt);
    EXPECT_EQ(Skill::fromRaw(""), std::nullopt);
    EXPECT_EQ(ReviewFocus::fromRaw("growing"), ReviewFocus::growing);
    EXPECT_EQ(ReviewFocus::fromRaw("All"), std::nullopt);
}

TEST(Skill, TitlesAndBlurbsFollowTheInterfaceLanguage) {
    EXPECT_EQ(Skill(Skill::vocab).title(), "Từ vựng");
    l10n::setLanguage("en");
    EXPECT_NE(Skill(Skill::vocab).title(), "Từ vựng");
    for (auto v : Skill::allCases)
        if (v != Skill::vocab) {
            // The loop enters each pass in English. The English title is taken first, then the
            // language is switched for the comparison and switched back for the next skill.
            std::string t = Skill(v).title();
            l10n::setLanguage("vi");
            EXPECT_EQ(Skill(v).title(), t); // English titles stay English
            l10n::setLanguage("en");
        }
    // Every blurb, review title and detail has an English entry.
    for (auto v : Skill::allCases) {
        std::string en = Skill(v).blurb();
        l10n::setLanguage("vi");
        // Text with no translation would read the same in both languages, so a difference proves
        // that an entry exists.
        EXPECT_NE(Skill(v).blurb(), en);
        l10n::setLanguage("en");
    }
    for (auto v : ReviewFocus::allCases) {
        std::string title = ReviewFocus(v).title(), detail = ReviewFocus(v).detail();
        l10n::setLanguage("vi");
        EXPECT_NE(ReviewFocus(v).title(), title);
        EXPECT_NE(ReviewFocus(v).detail(), detail);
        l10n::setLanguage("en");
    }
    // Leaves the language as later tests in the same process expect it.
    l10n::setLanguage("vi");
}

// The rounds run from the starting hint level downwards: the start itself, then those of 3 and 2
// that lie below it, then a last level of 1 for vocab and 0 for the other skills. Grammar from 5
// gives 5, 3, 2, 0. A start at or below the last level gives one round at that start, even for -1.
TEST(Skill, Rounds) {
    struct Case {
        Skill skill;
        int start;
        std::vector<int> rounds;
    };
    const std::vector<Case> cases{
        {Skill::vocab, 5, {5, 3, 2, 1}},
        {Skill::vocab, 4, {4, 3, 2, 1}},
        {Skill::vocab, 3, {3, 2, 1}},
        {Skill::vocab, 2, {2, 1}},
        {Skill::vocab, 1, {1}},
        {Skill::vocab, 0, {0}},
        {Skill::grammar, 5, {5, 3, 2, 0}},
        {Skill::grammar, 2, {2, 0}},
        {Skill::grammar, 1, {1, 0}},
        {Skill::grammar, 0, {0}},
        {Skill::reading, -1, {-1}},
        {Skill::prompt, 9, {9, 3, 2, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.skill.rounds(c.start), c.rounds) << c.skill.rawValue() << " " << c.start;
}

// The cases read correct keys, total keys, milliseconds. Speed counts five keys as a word: 100
// keys in 60000 ms are 20 words a minute. 1800 ms is too short to measure and gives 0, while 5
// keys in 1801 ms give 33. Accuracy is rounded, so 1 of 8 (12.5) becomes 13, and a total of zero
// or less counts as 100. A time that is NaN or negative gives speed 0.
TEST(Measure, SpeedAndAccuracy) {
    struct Case {
        Measure m;
        long long wpm, acc;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases{
        {{100, 110, 60000}, 20, 91}, {{500, 500, 1800}, 0, 100}, {{5, 5, 1801}, 33, 100},
        {{1, 8, 60000}, 0, 13},      {{0, 0, 60000}, 0, 100},    {{3, -1, 60000}, 1, 100},
        {{10, 10, nan}, 0, 100},     {{10, 10, -60000}, 0, 100},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.m.wpm(), c.wpm) << c.m.ok << "/" << c.m.total << " " << c.m.ms;
        EXPECT_EQ(c.m.acc(), c.acc) << c.m.ok << "/" << c.m.total;
    }
}

TEST(RelativeDate, InSentenceStartsLowerCase) {
    EXPECT_EQ(lowercasingFirst("Yesterday at noon"), "yesterday at noon");
    // The first letter takes two bytes in UTF-8, so lowering only the first byte would not do.
    // Capitals further on are left alone, as "3 Days" shows.
    EXPECT_EQ(lowercasingFirst("Đã xong"), "đã xong");
    EXPECT_EQ(lowercasingFirst(""), "");
    EXPECT_EQ(lowercasingFirst("3 Days"), "3 Days");

    // A fixed moment in seconds, so the phrases do not depend on when the test runs.
    Date now{800'000'000};
    l10n::setLanguage("en");
    EXPECT_EQ(inSentence(Date{now.sinceReference - 86400}, now), "yesterday");
    EXPECT_EQ(inSentence(Date{now.sinceReference + 3 * 86400}, now), "in 3 days");
    EXPECT_EQ(inSentence(Date{now.sinceReference - 2 * 3600}, now), "2 hours ago");
    l10n::setLanguage("vi");
    EXPECT_EQ(inSentence(Date{now.sinceReference - 86400}, now), "hôm qua");
}

} // namespace

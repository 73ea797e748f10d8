/*
 * Checks what is worked out from the list of finished and unfinished rounds: averages and minutes
 * for each day, today's minutes, and the streak of study days. All of it rests on the local day
 * key of each round, so rounds are placed at New York times and the fixture sets the process to
 * that zone. A skill can narrow the daily figures. The last test passes its own key rule instead
 * and so needs no zone.
 */
#include "App/Queries/DayStats.h"

#include <vector>

#include "QueryFixture.h"

namespace {

using namespace appqueries;
using apptypes::Attempt;
using apptypes::Skill;
using queries_test::attemptAt;
using queries_test::localAt;

class DayStatsTest : public queries_test::NewYorkZone {};

// Speed averages 40 and 61 only, as 0 means not measured: 50.5 becomes 50. Accuracy takes all
// three rounds, 255 / 3 = 85. Time adds 61 + 30 + 0 = 91 seconds, the unfinished middle round
// included.
TEST_F(DayStatsTest, AveragesTruncateAndSkipUnmeasuredSpeed) {
    std::vector<Attempt> history;
    const int wpm[] = {40, 0, 61};
    const int acc[] = {90, 70, 95};
    const int seconds[] = {61, 30, 0};
    for (int i = 0; i < 3; ++i) {
        Attempt a = attemptAt(localAt(2025, 3, 5, 9 + i, 0), Skill::vocab, seconds[i], i != 1);
        a.wpm = wpm[i];
        a.acc = acc[i];
        history.push_back(a);
    }
    const auto d = days(history, std::nullopt);
    ASSERT_EQ(d.size(), 1u);
    const apptypes::DayStat &s = d.at("2025-03-05");
    EXPECT_EQ(s.day, "2025-03-05");
    EXPECT_EQ(s.wpm, 50);
    EXPECT_EQ(s.acc, 85);
    EXPECT_DOUBLE_EQ(s.minutes, 91.0 / 60.0);
}

// The two rounds lie two minutes apart but on either side of local midnight, so they must land on
// different days.
TEST_F(DayStatsTest, GroupsByLocalDayAndFiltersBySkill) {
    Attempt late = attemptAt(localAt(2025, 3, 4, 23, 59), Skill::vocab, 120);
    Attempt early = attemptAt(localAt(2025, 3, 5, 0, 1), Skill::grammar, 30);
    early.wpm = 0;
    early.acc = 80;
    const std::vector<Attempt> history{late, early};

    const auto all = days(history, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_DOUBLE_EQ(all.at("2025-03-04").minutes, 2.0);
    EXPECT_DOUBLE_EQ(all.at("2025-03-05").minutes, 0.5);
    // With no measured speed on that day the average is 0, while accuracy still counts.
    EXPECT_EQ(all.at("2025-03-05").wpm, 0);
    EXPECT_EQ(all.at("2025-03-05").acc, 80);

    const auto grammar = days(history, Skill::grammar);
    ASSERT_EQ(grammar.size(), 1u);
    EXPECT_TRUE(grammar.contains("2025-03-05"));
    // A skill without rounds gives no days at all, not days filled with zeros.
    EXPECT_TRUE(days(history, Skill::speaking).empty());
}

TEST_F(DayStatsTest, TodayMinutesCountsEveryRoundOfToday) {
    const std::vector<Attempt> history{
        attemptAt(localAt(2025, 3, 5, 8, 0), Skill::vocab, 90, true),
        attemptAt(localAt(2025, 3, 5, 9, 0), Skill::speaking, 60, false),
        attemptAt(localAt(2025, 3, 4, 9, 0), Skill::vocab, 600, true),
    };
    // 90 + 60 seconds make 2.5 minutes: another skill and an unfinished round count, the ten
    // minutes of the day before do not.
    EXPECT_DOUBLE_EQ(todayMinutes(history, localAt(2025, 3, 5, 22, 0)), 2.5);
    // Five minutes past midnight the same rounds belong to yesterday, and the total starts again
    // at zero.
    EXPECT_DOUBLE_EQ(todayMinutes(history, localAt(2025, 3, 6, 0, 5)), 0.0);
    EXPECT_DOUBLE_EQ(todayMinutes({}, localAt(2025, 3, 5, 22, 0)), 0.0);
}

std::vector<Attempt> studiedOn(const std::vector<int> &marchDays) {
    std::vector<Attempt> history;
    for (int d : marchDays) {
        // Unfinished rounds of any skill make a study day too.
        history.push_back(attemptAt(localAt(2025, 3, d, 12, 0), Skill::listening, 10, false));
    }
    return history;
}

TEST_F(DayStatsTest, StreakEndsTodayOrYesterday) {
    struct Case {
        const char *name;
        std::vector<int> studied;
        int expected;
    };
    // Today is the 10th. A day not yet studied does not end the run: with 8 and 9 it counts from
    // yesterday and gives 2. With only the 8th, neither today nor yesterday holds a round, so it
    // is 0. With the 7th missing, 8 to 10 give 3.
    const Case cases[] = {
        {"today and the three days before", {7, 8, 9, 10}, 4},
        {"yesterday and the day before", {8, 9}, 2},
        {"only two days ago", {8}, 0},
        {"a gap breaks the run", {5, 6, 8, 9, 10}, 3},
        {"only today", {10}, 1},
        {"nothing", {}, 0},
    };
    const masteryv2::Date now = localAt(2025, 3, 10, 18, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streak(studiedOn(c.studied), now), c.expected);
    }
}

TEST_F(DayStatsTest, StreakStepsCalendarDaysAcrossDaylightSaving) {
    struct Case {
        const char *name;
        std::vector<masteryv2::Date> studied;
        masteryv2::Date now;
        int expected;
    };
    // Each case has a round on every day of the run, so a wrong count can only come from stepping
    // by hours instead of calendar days.
    const Case cases[] = {
        // 10 March 2024 has 23 hours: 24 hours before 00:30 on the 11th is the 9th.
        {"23-hour day is not skipped",
         {localAt(2024, 3, 9, 12, 0), localAt(2024, 3, 10, 12, 0), localAt(2024, 3, 11, 0, 10)},
         localAt(2024, 3, 11, 0, 30),
         3},
        // 3 November 2024 has 25 hours: 24 hours before 23:30 is still the 3rd.
        {"25-hour day is not counted twice",
         {localAt(2024, 11, 2, 12, 0), localAt(2024, 11, 3, 12, 0)},
         localAt(2024, 11, 3, 23, 30),
         2},
        {"counting starts yesterday across a 25-hour day",
         {localAt(2024, 11, 2, 12, 0), localAt(2024, 11, 3, 12, 0)},
         localAt(2024, 11, 4, 0, 30),
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Attempt> history;
        for (const masteryv2::Date &at : c.studied) {
            history.push_back(attemptAt(at));
        }
        EXPECT_EQ(streak(history, c.now), c.expected);
    }
}

TEST(DayStats, InjectedDayKeyDecidesTheDay) {
    // A key rule that puts every moment on one day: all rounds fall together.
    const DayKeyOf oneDay = [](masteryv2::Date) { return std::string("2025-01-01"); };
    const std::vector<Attempt> history{attemptAt(masteryv2::Date{0}),
                                       attemptAt(masteryv2::Date{1e6})};
    // Two rounds of the default 60 seconds, far apart in time, add up to 2 minutes on the one day.
    const auto d = days(history, std::nullopt, oneDay);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(d.at("2025-01-01").minutes, 2.0);
    // The rule puts now on that day too, and the day before, 2024-12-31, holds no round, so the
    // run is 1. Stepping back must work on the key, because this rule gives the same day for any
    // earlier moment.
    EXPECT_EQ(streak(history, masteryv2::Date{5e6}, oneDay), 1);
}

} // namespace

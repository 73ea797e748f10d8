/*
 * Checks the calendar arithmetic behind the statistics charts: how many days a chart covers, which
 * days those are, how they fall into weeks and where the axis gets its ticks. Days are
 * "yyyy-MM-dd" strings and today is passed in, so the results do not depend on the clock of the
 * machine. A day table goes through span and dayCount to a number of days, which daySeries turns
 * into one record per day. The cases gather around daylight-saving changes, a leap day, future
 * days and text that is no date.
 */
#include <gtest/gtest.h>

#include "Features/Stats/DaySeries.h"

namespace {

using namespace features::stats;

// Only the minutes matter to the tests; 30 and 90 merely fill the remaining fields.
DayTable tableFrom(std::initializer_list<std::pair<const char *, double>> days) {
    DayTable t;
    for (const auto &[key, minutes] : days)
        t.emplace(key, apptypes::DayStat{key, minutes, 30, 90});
    return t;
}

std::vector<std::string> keysOf(const std::vector<apptypes::DayStat> &series) {
    std::vector<std::string> keys;
    for (const auto &d : series)
        keys.push_back(d.day);
    return keys;
}

TEST(Span, CountsCalendarDaysToToday) {
    struct Case {
        const char *name;
        DayTable days;
        const char *today;
        int span;
    };
    // Both ends count, so yesterday to today is 2. A first day two days ahead gives -2 + 1 = -1,
    // which span returns as it is. The count stops at 366, and an empty or unreadable history
    // gives 7.
    const Case cases[] = {
        {"no history", {}, "2025-06-10", 7},
        {"first day today", tableFrom({{"2025-06-10", 3}}), "2025-06-10", 1},
        {"first day yesterday", tableFrom({{"2025-06-09", 3}, {"2025-06-10", 1}}), "2025-06-10", 2},
        {"500 days ago", tableFrom({{"2024-01-27", 3}}), "2025-06-10", 366},
        {"across spring forward", tableFrom({{"2025-03-09", 3}}), "2025-03-10", 2},
        {"across fall back", tableFrom({{"2025-11-01", 3}}), "2025-11-03", 3},
        {"clock turned back", tableFrom({{"2025-06-12", 3}}), "2025-06-10", -1},
        {"not a date", tableFrom({{"someday", 3}}), "2025-06-10", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(span(c.days, c.today), c.span);
    }
}

// A range of 0 asks for the whole history. This is where the -1 of a future first day is raised to
// 1, so that daySeries gets a usable count.
TEST(DayCount, RangeOrWholeHistoryOfAtLeastOneDay) {
    const DayTable future = tableFrom({{"2025-06-12", 3}});
    EXPECT_EQ(dayCount(7, future, "2025-06-10"), 7);
    EXPECT_EQ(dayCount(30, {}, "2025-06-10"), 30);
    EXPECT_EQ(dayCount(0, {}, "2025-06-10"), 7);
    EXPECT_EQ(dayCount(0, future, "2025-06-10"), 1);
    EXPECT_EQ(daySeries(future, "2025-06-10", dayCount(0, future, "2025-06-10")).size(), 1u);
}

TEST(DaySeries, OneRecordPerCalendarDayEndingToday) {
    // Around both daylight-saving changes every local day appears exactly once.
    const DayTable days = tableFrom({{"2025-03-08", 2}, {"2025-03-10", 4}});
    const auto series = daySeries(days, "2025-03-10", 4);
    EXPECT_EQ(keysOf(series),
              (std::vector<std::string>{"2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"}));
    EXPECT_EQ(series[1].minutes, 2);
    // A day without a record is filled in with zeros instead of being skipped.
    EXPECT_EQ(series[2], (apptypes::DayStat{"2025-03-09", 0, 0, 0}));
    EXPECT_EQ(keysOf(daySeries({}, "2025-11-03", 3)),
              (std::vector<std::string>{"2025-11-01", "2025-11-02", "2025-11-03"}));
    EXPECT_EQ(keysOf(daySeries({}, "2024-03-01", 2)),
              (std::vector<std::string>{"2024-02-29", "2024-03-01"}));
    EXPECT_EQ(daySeries({}, "2025-06-10", 366).size(), 366u);
}

TEST(Weekday, SundayFirstNumbering) {
    EXPECT_EQ(weekdayOf("2025-06-08"), 1); // Sunday
    EXPECT_EQ(weekdayOf("2025-06-09"), 2); // Monday
    EXPECT_EQ(weekdayOf("2025-06-14"), 7); // Saturday
    EXPECT_EQ(weekdayOf("nonsense"), 0);
}

TEST(CalendarWeeks, TwelveWholeWeeksEndingWithTheCurrentOne) {
    struct Case {
        const char *name;
        const char *today;
        const char *first;
        const char *last;
    };
    // The first day is the Monday of the current week less 77 days: for Sunday 2025-06-08 that
    // Monday is 06-02, which gives 03-17. The last week is whole, so it can run past today.
    const Case cases[] = {
        {"today a Sunday", "2025-06-08", "2025-03-17", "2025-06-08"},
        {"today a Monday", "2025-06-09", "2025-03-24", "2025-06-15"},
        {"today a Wednesday across spring forward", "2025-03-12", "2024-12-23", "2025-03-16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto weeks = calendarWeeks(c.today);
        ASSERT_EQ(weeks.size(), 12u);
        EXPECT_EQ(weeks.front().front(), c.first);
        EXPECT_EQ(weeks.back().back(), c.last);
        for (const auto &week : weeks) {
            ASSERT_EQ(week.size(), 7u);
            EXPECT_EQ(weekdayOf(week.front()), 2); // Monday on top
        }
    }
    EXPECT_TRUE(calendarWeeks("not a day").empty());
}

// The expected steps fit the days divided by 8 and rounded up: 30 gives 4, and 366 gives 46 with
// ticks from 0 to 322.
TEST(AxisTicks, AboutEightEvenlySpaced) {
    EXPECT_EQ(axisTicks(7), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(axisTicks(30), (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28}));
    EXPECT_EQ(axisTicks(366).size(), 8u);
    EXPECT_TRUE(axisTicks(0).empty());
}

} // namespace

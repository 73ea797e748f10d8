/*
 * Pins down how reminder settings, the day's progress and a given moment turn into a dated list of
 * notification requests. The planner takes the moment as an argument, so these tests need no
 * running clock or notification service. They check the days and the hour, then local times that a
 * clock change skips or doubles, and last the texts. The settings are on or off, hour, minute and
 * goal in minutes; the facts are minutes done today, streak days and due items.
 */
#include "KQProgress/ReminderPlan.h"

#include <gtest/gtest.h>

namespace kqprogress {
namespace {

// The zone travels inside the returned value. plan gets no other zone, so a moment built in the
// wrong one would shift the whole plan.
QDateTime local(const char *zone, int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone));
}

std::vector<QString> idsOf(const std::vector<ReminderRequest> &plan) {
    std::vector<QString> out;
    for (const auto &r : plan)
        out.push_back(r.id);
    return out;
}

TEST(ReminderPlan, OneRequestPerCalendarDayAtTheChosenLocalTime) {
    struct Case {
        const char *name;
        const char *zone;
        QDateTime now;
        double todayMinutes;
        std::vector<QString> ids;
    };
    const std::vector<QString> all{"remind-0", "remind-1", "remind-2", "remind-3",
                                   "remind-4", "remind-5", "remind-6"};
    const std::vector<QString> fromTomorrow(all.begin() + 1, all.end());
    const char *zones[] = {"America/New_York", "Asia/Ho_Chi_Minh"};
    for (const char *zone : zones) {
        // A reminder time equal to now counts as past: at 20:00 sharp today's request is left out.
        // The October case runs to 4 November, over New York's return to standard time on the 1st.
        const Case cases[] = {
            {"after today's time", zone, local(zone, 2026, 3, 5, 21, 0), 0, fromTomorrow},
            {"goal met today", zone, local(zone, 2026, 3, 5, 8, 0), 12, fromTomorrow},
            {"goal not met today", zone, local(zone, 2026, 3, 5, 8, 0), 5, all},
            {"exactly the time", zone, local(zone, 2026, 3, 5, 20, 0), 0, fromTomorrow},
            {"across the autumn change", zone, local(zone, 2026, 10, 29, 8, 0), 0, all},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.name);
            const auto plan = reminders::plan({true, 20, 0, 10}, {c.todayMinutes, 0, 0}, c.now);
            EXPECT_EQ(idsOf(plan), c.ids);
            for (const auto &r : plan) {
                // Skips the seven characters of "remind-", so "remind-3" gives 3 days after today.
                const int offset = r.id.mid(7).toInt();
                const QDateTime at = r.at.toTimeZone(QTimeZone(zone));
                EXPECT_EQ(at.date(), c.now.date().addDays(offset)) << r.id.toStdString();
                EXPECT_EQ(at.time(), QTime(20, 0)) << r.id.toStdString();
            }
        }
    }
    // Spring forward in New York on 8 March 2026: the days still step by the calendar.
    const auto plan =
        reminders::plan({true, 20, 0, 10}, {}, local("America/New_York", 2026, 3, 5, 8, 0));
    ASSERT_EQ(plan.size(), 7u);
    // remind-3 is 20:00 on 8 March at UTC-4, thus midnight UTC; remind-2, the evening before, is
    // still at UTC-5, thus 01:00 UTC. They lie 23 hours apart, so stepping by 24 hours would ring
    // at 21:00.
    EXPECT_EQ(plan[3].at.toUTC(), QDateTime(QDate(2026, 3, 9), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(plan[2].at.toUTC(), QDateTime(QDate(2026, 3, 8), QTime(1, 0), QTimeZone::utc()));

    EXPECT_TRUE(reminders::plan({false, 20, 0, 10}, {}, local("Asia/Ho_Chi_Minh", 2026, 3, 5, 8, 0))
                    .empty());
}

TEST(ReminderPlan, TimesThatDaylightSavingSkipsOrRepeats) {
    const QTimeZone ny("America/New_York");
    const QTimeZone hcm("Asia/Ho_Chi_Minh");
    struct Case {
        const char *name;
        QTimeZone zone;
        QDate day;
        int hour;
        int minute;
        QDateTime utc;
    } cases[] = {
        {"in the spring gap: the moment the clock jumps", ny, QDate(2026, 3, 8), 2, 30,
         QDateTime(QDate(2026, 3, 8), QTime(7, 0), QTimeZone::utc())},
        {"start of the gap", ny, QDate(2026, 3, 8), 2, 0,
         QDateTime(QDate(2026, 3, 8), QTime(7, 0), QTimeZone::utc())},
        {"after the gap", ny, QDate(2026, 3, 8), 3, 0,
         QDateTime(QDate(2026, 3, 8), QTime(7, 0), QTimeZone::utc())},
        {"twice in the autumn: the first", ny, QDate(2026, 11, 1), 1, 30,
         QDateTime(QDate(2026, 11, 1), QTime(5, 30), QTimeZone::utc())},
        {"ordinary day in New York", ny, QDate(2026, 7, 1), 20, 0,
         QDateTime(QDate(2026, 7, 2), QTime(0, 0), QTimeZone::utc())},
        {"Ho Chi Minh City has no change", hcm, QDate(2026, 3, 8), 2, 30,
         QDateTime(QDate(2026, 3, 7), QTime(19, 30), QTimeZone::utc())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A time in the gap moves to the jump itself: 02:30 on 8 March becomes 07:00 UTC, which is
        // 03:00 local. Of the two 01:30s on 1 November the first counts, still at UTC-4, thus
        // 05:30 UTC.
        EXPECT_EQ(reminders::wallClock(c.day, c.hour, c.minute, c.zone).toUTC(), c.utc);
    }
    // The planner uses the same rule.
    const auto plan =
        reminders::plan({true, 2, 30, 10}, {}, QDateTime(QDate(2026, 3, 7), QTime(8, 0), ny));
    ASSERT_GE(plan.size(), 2u);
    // At 08:00 on the 7th that day's 02:30 is past, so the plan opens with the 8th, where 02:30
    // does not exist.
    EXPECT_EQ(plan[0].id, "remind-1");
    EXPECT_EQ(plan[0].at.toUTC(), QDateTime(QDate(2026, 3, 8), QTime(7, 0), QTimeZone::utc()));
}

TEST(ReminderPlan, TextsNameStreakGoalAndDueItems) {
    struct Case {
        const char *name;
        int goal;
        ReminderFacts facts;
        QString body;
    } cases[] = {
        {"no streak, nothing due", 10, {0, 0, 0}, "10 phút gõ mỗi ngày là đủ."},
        {"streak and due items",
         10,
         {0, 4, 3},
         "Giữ chuỗi 4 ngày: 10 phút hôm nay. Có 3 cụm cần ôn."},
        {"streak, nothing due", 15, {0, 1, 0}, "Giữ chuỗi 1 ngày: 15 phút hôm nay."},
        {"no streak, due items", 5, {0, 0, 12}, "5 phút gõ mỗi ngày là đủ. Có 12 cụm cần ôn."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A streak of 0 selects the neutral sentence, and 0 due items drops the second sentence
        // altogether.
        EXPECT_EQ(reminders::body(c.goal, c.facts), c.body);
    }
    const auto plan =
        reminders::plan({true, 20, 0, 10}, {0, 4, 3}, local("Asia/Ho_Chi_Minh", 2026, 3, 5, 8, 0));
    ASSERT_FALSE(plan.empty());
    // The facts are read once, at planning, so the requests for later days carry today's streak
    // and due count too.
    for (const auto &r : plan) {
        EXPECT_EQ(r.title, "Đến giờ gõ tiếng Anh");
        EXPECT_EQ(r.body, "Giữ chuỗi 4 ngày: 10 phút hôm nay. Có 3 cụm cần ôn.");
    }
    const QDateTime now = local("Asia/Ho_Chi_Minh", 2026, 3, 5, 21, 15);
    const ReminderRequest later = reminders::later({true, 20, 0, 10}, {0, 0, 0}, now);
    EXPECT_EQ(later.id, "remind-later");
    // The hour counts from now, not from the chosen time: 21:15 gives 22:15.
    EXPECT_EQ(later.at, now.addSecs(3600));
    EXPECT_EQ(reminders::ids(), QStringList({"remind-0", "remind-1", "remind-2", "remind-3",
                                             "remind-4", "remind-5", "remind-6", "remind-later"}));
}

} // namespace
} // namespace kqprogress

/*
 * Drives the reminder scheduler from planning to the user's answer, with a fake notification
 * service on the real session bus and a clock moved by hand. Scheduling fills a pending list; when
 * the clock and timers reach an entry, it goes out through the notification center, and the fake
 * records it and can send a button press back. The clock and the timers are separate, so a test
 * can let one run ahead of the other. Bus traffic is asynchronous, so results are waited for, and
 * silence is checked after a short settling time.
 */
#include "KQProgress/Reminders.h"

#include "Platform/Notifications/DBusNotificationCenter.h"
#include "support/EventLoop.h"
#include "support/FakeNotifications.h"
#include "support/ManualTimers.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace kqprogress {
namespace {

constexpr double kMinute = 60 * 1000;
constexpr double kHour = 60 * kMinute;

class RemindersTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApp();
        // Without a bus the test is skipped rather than failed; the body then does not run, so the
        // pointers below may stay null.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (scripts/run-tests starts one)";
        ASSERT_TRUE(fake.start());
        center =
            std::make_unique<platformnotify::DBusNotificationCenter>("Quenwick", fake.service());
        // The clock is a callback that reads nowMs on each call, so a test changes the time just
        // by assigning to it.
        reminders = std::make_unique<Reminders>(
            center.get(), [this] { return nowMs; }, timers.scheduler(), zone);
        QObject::connect(reminders.get(), &Reminders::learnRequested, [this] { ++learn; });
    }

    // Moves the wall clock and the timers on together.
    void advance(double ms) {
        // The clock goes first, because a timer that fires inside advance compares against nowMs
        // and must find its reminder due.
        nowMs += ms;
        timers.advance(ms);
    }

    bool shownCount(std::size_t n) {
        return testsupport::waitUntil([&] { return fake.shown().size() >= n; });
    }

    const QTimeZone zone{"Asia/Ho_Chi_Minh"};
    // 2026-03-05 08:00 in Ho Chi Minh City.
    double nowMs = double(QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone("Asia/Ho_Chi_Minh"))
                              .toMSecsSinceEpoch());
    testsupport::ManualTimers timers;
    testsupport::FakeNotifications fake;
    std::unique_ptr<platformnotify::DBusNotificationCenter> center;
    // Declared after center and timers, so it is destroyed before them; it was given a raw pointer
    // to the one and the scheduler of the other.
    std::unique_ptr<Reminders> reminders;
    int learn = 0;
};

TEST_F(RemindersTest, ARequestFiresWithItsTextsAndActionsAndLaterAsksAgainInAnHour) {
    EXPECT_TRUE(reminders->available());
    // 5 minutes done is below the goal of 10, so today's 20:00 stays in the plan and all seven
    // days are pending.
    reminders->schedule({true, 20, 0, 10}, {5, 4, 3});
    ASSERT_EQ(reminders->pending().size(), 7u);
    // From 08:00 to 20:00 is 12 hours; one millisecond short of that nothing may be shown.
    advance(12 * kHour - 1);
    testsupport::settle(100);
    EXPECT_TRUE(fake.shown().empty());

    advance(1);
    ASSERT_TRUE(shownCount(1));
    const auto &shown = fake.shown().front();
    EXPECT_EQ(shown.appName, "Quenwick");
    EXPECT_EQ(shown.summary, "Đến giờ gõ tiếng Anh");
    EXPECT_EQ(shown.body, "Giữ chuỗi 4 ngày: 10 phút hôm nay. Có 3 cụm cần ôn.");
    EXPECT_EQ(shown.actions,
              QStringList({"default", "", "learn", "Học ngay", "later", "Nhắc sau 1 giờ"}));
    EXPECT_EQ(reminders->pending().size(), 6u);
    EXPECT_EQ(reminders->pending().front().id, "remind-1");

    // "later" reposts an hour later, with the texts of that moment.
    reminders->setSource([] { return std::pair{ReminderPrefs{true, 20, 0, 10}, ReminderFacts{}}; });
    fake.invoke(shown.id, "later");
    // Pending is ordered by time: the postponed reminder at 21:00 today comes before remind-1 at
    // 20:00 tomorrow.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return reminders->pending().front().id == "remind-later"; }));
    EXPECT_EQ(reminders->pending().front().at.toMSecsSinceEpoch(), qint64(nowMs + kHour));
    fake.invoke(shown.id, "later"); // a second "later" replaces the first
    testsupport::settle(100);
    EXPECT_EQ(std::count_if(reminders->pending().begin(), reminders->pending().end(),
                            [](const auto &r) { return r.id == "remind-later"; }),
              1);
    advance(kHour);
    ASSERT_TRUE(shownCount(2));
    // The text comes from the source set above, with no streak and nothing due, not from the facts
    // given to schedule.
    EXPECT_EQ(fake.shown()[1].body, "10 phút gõ mỗi ngày là đủ.");
    EXPECT_EQ(learn, 0);

    // A click on the reminder itself, then "learn" on the next day's one.
    fake.invoke(fake.shown()[1].id, "default");
    ASSERT_TRUE(testsupport::waitUntil([&] { return learn == 1; }));
    // Runs from 21:00 to 21:00 the next day and so passes just one reminder, remind-1 at 20:00.
    advance(24 * kHour);
    ASSERT_TRUE(shownCount(3));
    fake.invoke(fake.shown()[2].id, "learn");
    ASSERT_TRUE(testsupport::waitUntil([&] { return learn == 2; }));
    // A closed notification is no longer ours to answer.
    fake.invoke(fake.shown()[2].id, "learn");
    testsupport::settle(100);
    EXPECT_EQ(learn, 2);
}

TEST_F(RemindersTest, TheMinuteCheckCatchesUpAfterSleepAndRemovedIdsStayQuiet) {
    reminders->schedule({true, 8, 30, 10}, {0, 0, 0});
    ASSERT_EQ(reminders->pending().front().id, "remind-0");
    // The computer slept: the wall clock jumped past the reminder while the timers stood still.
    nowMs += 2 * kHour;
    // The reminder was 30 minutes off, but the timers move by only one. It still fires, since the
    // minute check compares the wall clock, now 10:00, with 08:30.
    timers.advance(kMinute);
    ASSERT_TRUE(shownCount(1));
    EXPECT_EQ(reminders->pending().front().id, "remind-1");

    reminders->remove(reminders::ids());
    EXPECT_TRUE(reminders->pending().empty());
    // Removing the last request must also stop the minute check, or a timer would keep running
    // with nothing to do.
    EXPECT_EQ(timers.live(), 0);
    // Eight days go past the end of the seven-day plan, so a request that survived the removal
    // would show up here.
    advance(8 * 24 * kHour);
    testsupport::settle(100);
    EXPECT_EQ(fake.shown().size(), 1u);

    // Switched off: schedule changes nothing.
    reminders->schedule({false, 20, 0, 10}, {});
    EXPECT_TRUE(reminders->pending().empty());

    platformnotify::DBusNotificationCenter nobody("Quenwick", "org.quenwick.NobodyHere");
    // SetUp has already found the bus connected, so the answer depends on the named service, not
    // on the bus.
    EXPECT_FALSE(nobody.available());
}

} // namespace
} // namespace kqprogress

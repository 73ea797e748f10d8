/*
 * Checks that delayed actions run on the Qt event loop in order, not early, and not after their
 * handle is gone. Each test schedules actions that append to fired, then turns the event loop
 * until enough entries are there. Handles stay in named variables because dropping one cancels its
 * action.
 */
#include "Foundation/Scheduler.h"

#include <cmath>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

struct EventLoopSchedulerTest : ::testing::Test {
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps referring to argc and argv, so they have to live as long as
            // it does.
            static int argc = 1;
            static char name[] = "SchedulerTest";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler();
    std::vector<std::string> fired;

    void runUntil(std::size_t count) {
        // After five seconds this returns without failing; the comparison of fired then shows what
        // is missing.
        QDeadlineTimer deadline(5000);
        while (fired.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
};

} // namespace

TEST_F(EventLoopSchedulerTest, FiresInOrderOfDelayAndNotBeforeIt) {
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> at;
    auto late = scheduler->schedule(60, [&] {
        fired.push_back("late");
        at.push_back(clock.elapsed());
    });
    auto soon = scheduler->schedule(10, [&] {
        fired.push_back("soon");
        at.push_back(clock.elapsed());
    });
    runUntil(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"soon", "late"}));
    ASSERT_EQ(at.size(), 2u);
    // Only the lower bound is checked, since a busy machine may fire late.
    EXPECT_GE(at[1], 60);
}

TEST_F(EventLoopSchedulerTest, BadDelaysMeanNow) {
    std::vector<std::unique_ptr<foundation::Scheduler::Handle>> handles;
    for (double delay : {0.0, -5.0, std::nan("")})
        handles.push_back(scheduler->schedule(delay, [this, delay] {
            // Converting NaN to int is undefined, so it gets a name instead.
            fired.push_back(std::isnan(delay) ? "nan" : std::to_string(int(delay)));
        }));
    runUntil(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"0", "-5", "nan"}));
}

TEST_F(EventLoopSchedulerTest, DroppingTheHandleCancelsAndAnActionMayDropItsOwn) {
    auto cancelled = scheduler->schedule(5, [this] { fired.push_back("cancelled"); });
    cancelled.reset();
    std::unique_ptr<foundation::Scheduler::Handle> self;
    self = scheduler->schedule(10, [&] {
        // Destroys the handle while its action runs; the next line still uses the captures, so
        // they must outlive it.
        self.reset();
        fired.push_back("dropped its own handle");
    });
    // Due well after the cancelled action's 5 ms, so that one would have shown up before it.
    auto marker = scheduler->schedule(40, [this] { fired.push_back("marker"); });
    runUntil(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"dropped its own handle", "marker"}));
    EXPECT_FALSE(self);
}

#include "Program/InstanceLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(InstanceLock, ACopyMayWaitForTheOtherToLetTheFolderGo) {
    QTemporaryDir dir;
    auto first = program::InstanceLock::acquire(dir.path());
    ASSERT_TRUE(first);
    const auto second = program::InstanceLock::acquire(dir.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, foundation::ErrorKind::Closed);

    // The old copy quits a moment after the new one started waiting.
    std::thread quitting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (*first)->release();
    });
    const auto waited = program::InstanceLock::acquire(dir.path(), 10 * 1000);
    quitting.join();
    EXPECT_TRUE(waited);
}

} // namespace

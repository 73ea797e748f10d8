// Two copies of the program's own executable started at the same instant on one data folder, as
// an autostart entry and a click do: the one that gets the lock runs, the other hands its launch
// over to it and ends with success, every time.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/ProgramEnvironment.h"

#include <array>
#include <memory>

namespace {

TEST(LaunchHandoffRoad, OfTwoCopiesStartedTogetherTheLaterHandsOverEveryTime) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = testsupport::programEnvironment(home);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::array<std::unique_ptr<QProcess>, 2> copies;
        for (auto &copy : copies) {
            copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(env);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->setStandardOutputFile(QProcess::nullDevice());
        }
        for (auto &copy : copies)
            copy->start(QStringLiteral(QW_PROGRAM),
                        {QStringLiteral("-pane"), QStringLiteral("stats")});
        for (auto &copy : copies)
            ASSERT_TRUE(copy->waitForStarted());

        // The later copy ends by itself; the first one keeps running.
        QProcess *later = nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!later && waited.elapsed() < 60'000) {
            for (auto &copy : copies)
                if (copy->waitForFinished(50))
                    later = copy.get();
        }
        ASSERT_NE(later, nullptr) << "neither copy ended";
        QProcess *first = later == copies[0].get() ? copies[1].get() : copies[0].get();
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_EQ(first->state(), QProcess::Running);

        first->terminate(); // SIGTERM, as the session does
        ASSERT_TRUE(first->waitForFinished(60'000));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0);
        if (HasFailure())
            return;
    }
}

} // namespace

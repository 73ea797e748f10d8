// Two copies of the program's own executable started at the same instant on one data folder, as
// an autostart entry and a click do: the one that gets the lock runs, the other hands its launch
// over to it and ends with success, every time. A lock file that no running copy holds (left by
// a kill or a power cut) keeps no start from running.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/ProgramEnvironment.h"

#include <array>
#include <memory>
#include <optional>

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

// What a start after a kill or a power cut at start-up finds in the data folder: the lock file
// empty (the kill came just after it was made, or the disk never got its bytes), garbage bytes,
// or the file of a copy killed the moment its lock file appeared. The program starts on it.
TEST(LaunchHandoffRoad, ALockFileThatNoRunningCopyHoldsKeepsNoStartFromRunning) {
    const struct {
        const char *name;
        std::optional<QByteArray> bytes; // none: left by a copy killed as it appeared
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage bytes", QByteArray("\x00\x13\xff\xfe\nquen\x00wick\n\n\x80", 14)},
        {"a copy killed as its lock file appeared", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QProcessEnvironment env = testsupport::programEnvironment(home);
        const QString data = home.filePath(QStringLiteral(".local/share/Quenwick"));
        const QString lockFile = QDir(data).filePath(QStringLiteral("quenwick.lock"));
        if (c.bytes) {
            ASSERT_TRUE(QDir().mkpath(data));
            QFile left(lockFile);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            ASSERT_EQ(left.write(*c.bytes), c.bytes->size());
        } else {
            QProcess killed;
            killed.setProcessEnvironment(env);
            killed.setStandardOutputFile(QProcess::nullDevice());
            killed.setStandardErrorFile(QProcess::nullDevice());
            killed.start(QStringLiteral(QW_PROGRAM), {});
            ASSERT_TRUE(killed.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(lockFile) && killed.state() == QProcess::Running &&
                   waited.elapsed() < 60'000)
                QThread::usleep(200);
            ASSERT_TRUE(QFileInfo::exists(lockFile));
            killed.kill(); // SIGKILL
            ASSERT_TRUE(killed.waitForFinished(60'000));
        }

        QProcess start;
        start.setProcessEnvironment(env);
        start.start(QStringLiteral(QW_PROGRAM),
                    {QStringLiteral("-pane"), QStringLiteral("home"),
                     QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
        ASSERT_TRUE(start.waitForStarted());
        QByteArray said;
        const auto ended = [&] {
            said += start.readAllStandardError();
            return start.waitForFinished(50) || said.contains("another copy of the program");
        };
        QElapsedTimer waited;
        waited.start();
        while (!ended() && waited.elapsed() < 120'000) {
        }
        if (start.state() != QProcess::NotRunning) {
            start.kill(); // its box says another copy is open
            start.waitForFinished();
        }
        EXPECT_FALSE(said.contains("another copy of the program")) << said.toStdString();
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 0);
        EXPECT_TRUE(start.readAllStandardOutput().contains("data on screen"));
        EXPECT_FALSE(QFileInfo::exists(lockFile)); // let go at the end of the run
    }
}

} // namespace

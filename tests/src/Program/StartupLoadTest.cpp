// The program's own executable up to its first paint: the decoders and speech engines, the sound
// server's library, Qt's image-format plugins and Qt Charts are not loaded for it, only later, on
// first use. On the learner's own roads it writes nothing on stderr, which is for real faults.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ProgramEnvironment.h"

namespace {

TEST(StartupLoad, TheFirstPaintOfHomeComesWithoutMediaSoundImagePluginsAndCharts) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(testsupport::programEnvironment(home));
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(QW_PROGRAM),
                  {QStringLiteral("-pane"), QStringLiteral("home"),
                   QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(program.waitForFinished(120'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QStringList lines = out.split(QLatin1Char('\n'));
    const auto line = [&](const QString &point) {
        for (const QString &l : lines)
            if (l.startsWith(point + QStringLiteral(" cpu=")))
                return l;
        return QString();
    };
    const QString firstPaint = line(QStringLiteral("first paint"));
    ASSERT_FALSE(firstPaint.isEmpty()) << out.toStdString();
    EXPECT_TRUE(firstPaint.contains(QStringLiteral(" media=0"))) << firstPaint.toStdString();
    EXPECT_TRUE(firstPaint.contains(QStringLiteral(" charts=0"))) << firstPaint.toStdString();
    EXPECT_TRUE(firstPaint.contains(QStringLiteral(" pulse=0"))) << firstPaint.toStdString();
    EXPECT_TRUE(firstPaint.contains(QStringLiteral(" images=0"))) << firstPaint.toStdString();
    EXPECT_FALSE(line(QStringLiteral("data on screen")).isEmpty()) << out.toStdString();
}

// What the program wrote on stderr, less the offscreen platform's own note that it cannot pass
// size hints on: its windows have a frame of their own, so the main window fits its minimum again
// once shown, which no desktop platform remarks on.
QString learnersStderr(const QByteArray &stderrBytes) {
    QStringList lines = QString::fromUtf8(stderrBytes).split(QLatin1Char('\n'));
    lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return lines.join(QLatin1Char('\n'));
}

// Each route starts a new learner's program in a home of its own; what the screen already says
// (nothing to review yet, ...) is not repeated on stderr.
TEST(StartupLoad, ALearnersRoadsWriteNothingOnStderr) {
    for (const char *route : {"home", "stats", "garden", "compete", "vocab:U03-v-u1",
                              "review:grammar", "review:vocab", "review:speaking", "welcome"}) {
        SCOPED_TRACE(route);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = testsupport::programEnvironment(home);
        const QString runtime = home.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(QW_PROGRAM),
                      {QStringLiteral("-pane"), QString::fromLatin1(route),
                       QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(program.waitForFinished(120'000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(learnersStderr(program.readAllStandardError()).toStdString(), "");
    }
}

} // namespace

// The program's own executable up to its first paint: the decoders and speech engines, the sound
// server's library, Qt's image-format plugins and Qt Charts are not loaded for it, only later, on
// first use.
#include <QDir>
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

} // namespace

// The program's own executable up to its first paint: the decoders and speech engines, the sound
// server's library, Qt's image-format plugins and Qt Charts are not loaded for it, only later, on
// first use. On the learner's own roads it writes nothing on stderr, which is for real faults.
// What it makes in the learner's home is the learner's alone, the settings file's included.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/FileBytes.h"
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

// The program's environment in `home`, with a runtime folder of its own there (0700, as the
// session's is); empty where the folder cannot be made.
QProcessEnvironment withRuntimeFolder(const QTemporaryDir &home) {
    QProcessEnvironment env = testsupport::programEnvironment(home);
    const QString runtime = home.filePath(QStringLiteral("run"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner))
        return {};
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// Each route starts a new learner's program in a home of its own; what the screen already says
// (nothing to review yet, ...) is not repeated on stderr.
TEST(StartupLoad, ALearnersRoadsWriteNothingOnStderr) {
    for (const char *route : {"home", "stats", "garden", "compete", "vocab:U03-v-u1",
                              "review:grammar", "review:vocab", "review:speaking", "welcome"}) {
        SCOPED_TRACE(route);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = withRuntimeFolder(home);
        ASSERT_FALSE(env.isEmpty());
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

using testsupport::modeOf;

// Started under the most permissive umask (000), a fresh start makes its folders 0700 and its
// files 0600, the settings file and its folder among them, also after Qt saved the settings over
// them; a start mends the settings an older version left open to others.
TEST(StartupLoad, TheProgramsFilesAreTheLearnersAloneWhateverTheUmask) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "settings an older version left open" : "a fresh start");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = withRuntimeFolder(home);
        ASSERT_FALSE(env.isEmpty());
        const QString settings = home.filePath(QStringLiteral(".config/Quenwick/Quenwick.ini"));
        if (older) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
            // The learner's own config folder, which is not the program's to change.
            ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(".config")).constData(), 0700), 0);
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\nuiLanguage=vi\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0644), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(settings).path()).constData(), 0755), 0);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setChildProcessModifier([] { ::umask(0); });
        program.start(QStringLiteral(QW_PROGRAM),
                      {QStringLiteral("-pane"), QStringLiteral("home"),
                       QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(program.waitForFinished(120'000));
        EXPECT_EQ(program.exitCode(), 0);

        // Saved (through a new file each time) while the program ran.
        QFile saved(settings);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("qw.windowSizeMigratedV3"));
        EXPECT_EQ(modeOf(settings), 0600u);
        // The program's folders and everything in them, and the folders above them it made.
        QStringList checked;
        for (const char *folder : {".config", ".local", ".local/share", ".cache", "run/Quenwick"}) {
            const QString path = home.filePath(QLatin1String(folder));
            if (QFileInfo::exists(path))
                checked << path;
        }
        for (const char *own :
             {".config/Quenwick", ".local/share/Quenwick", ".cache/Quenwick", "run/Quenwick"}) {
            for (QDirIterator it(home.filePath(QLatin1String(own)),
                                 QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                checked << it.next();
        }
        EXPECT_GE(checked.size(), 8) << checked.join(' ').toStdString();
        for (const QString &path : checked) {
            SCOPED_TRACE(path.toStdString());
            const unsigned mode = modeOf(path);
            EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
        }
        EXPECT_EQ(modeOf(QFileInfo(settings).path()), 0700u);
    }
}

} // namespace

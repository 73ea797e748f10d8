// The program's own executable up to its first paint: the decoders and speech engines, the sound
// server's library, Qt's image-format plugins and Qt Charts are not loaded for it, only later, on
// first use. On the learner's own roads it writes nothing on stderr, which is for real faults.
// What it makes in the learner's home is the learner's alone, the settings file's included.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The learner keeps the program's folders elsewhere through links. A start makes the program's
// own files there private through descriptors that follow no link, and leaves the rest of a linked
// folder alone. A settings file that is a link to a file of the learner's own stays one, its file
// made private; one that leads to another user's file (in their folder open to all) is put aside,
// and neither their file nor what it says reaches the learner's settings.
TEST(StartupLoad, LinkedFoldersAndSettingsAreMendedWithoutFollowingLinks) {
    const auto start = [](const QProcessEnvironment &env) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QW_PROGRAM),
                      {QStringLiteral("-pane"), QStringLiteral("home"),
                       QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
        EXPECT_TRUE(program.waitForStarted());
        EXPECT_TRUE(program.waitForFinished(120'000));
        EXPECT_EQ(program.exitCode(), 0);
    };
    const auto write = [](const QString &path, const QByteArray &bytes, mode_t mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    {
        SCOPED_TRACE("linked folders");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = withRuntimeFolder(home);
        ASSERT_FALSE(env.isEmpty());
        const QString config = home.filePath("dotfiles/quenwick");
        const QString data = home.filePath("data-elsewhere");
        for (const QString &folder : {config, data}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            write(folder + "/notes.txt", "mine\n", 0644);
        }
        write(config + "/Quenwick.ini", "[General]\nuiLanguage=vi\n", 0644);
        ASSERT_TRUE(QDir().mkpath(home.filePath(".config")));
        ASSERT_TRUE(QDir().mkpath(home.filePath(".local/share")));
        ASSERT_TRUE(QFile::link(config, home.filePath(".config/Quenwick")));
        ASSERT_TRUE(QFile::link(data, home.filePath(".local/share/Quenwick")));
        start(env);
        EXPECT_EQ(modeOf(config + "/notes.txt"), 0644u);
        EXPECT_EQ(modeOf(data + "/notes.txt"), 0644u);
        EXPECT_EQ(modeOf(config), 0755u);
        EXPECT_EQ(modeOf(config + "/Quenwick.ini"), 0600u);
        EXPECT_EQ(modeOf(data + "/vocab.sqlite"), 0600u);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root";
    {
        SCOPED_TRACE("a settings file linked to another user's");
        constexpr uid_t kOther = 41234;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = withRuntimeFolder(home);
        ASSERT_FALSE(env.isEmpty());
        const QString theirs = home.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(theirs));
        const QString theirFile = theirs + "/their.ini";
        const QByteArray theirText = "[General]\nhostileKey=1\n";
        write(theirFile, theirText, 0666);
        ASSERT_EQ(::chown(QFile::encodeName(theirFile).constData(), kOther, kOther), 0);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        const QString settings = home.filePath(".config/Quenwick/Quenwick.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
        ASSERT_TRUE(QFile::link(theirFile, settings));
        start(env);
        QFile their(theirFile);
        ASSERT_TRUE(their.open(QIODevice::ReadOnly));
        EXPECT_EQ(their.readAll(), theirText);
        EXPECT_EQ(QFileInfo(theirFile).ownerId(), kOther);
        EXPECT_EQ(modeOf(theirFile), 0666u);
        EXPECT_TRUE(QFileInfo(settings + ".link").isSymLink());
        const QFileInfo own(settings);
        EXPECT_TRUE(own.isFile() && !own.isSymLink());
        EXPECT_EQ(modeOf(settings), 0600u);
        QFile saved(settings);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        EXPECT_TRUE(text.contains("qw.windowSizeMigratedV3")) << text.toStdString();
        EXPECT_FALSE(text.contains("hostileKey")) << text.toStdString();
    }
}

} // namespace

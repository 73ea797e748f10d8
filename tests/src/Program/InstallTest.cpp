// The program as `make install` lays it out in a temporary prefix: run with the build and source
// trees out of its sight, it updates itself from a signed release on a local feed and starts the
// new version; then the uninstall rules remove it and nothing of the learner's.
#include "support/EventLoop.h"
#include "support/ReleaseServer.h"
#include "support/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testsupport::PackageMember;
using testsupport::readFile;

const QString kVersion = QStringLiteral(QW_VERSION);

QString linkAt(const QString &path) {
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

// Runs `program` to its end; its exit code and what it wrote.
std::pair<int, QString>
run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(120'000))
        return {-1, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

// Every file and link below `root`, relative, sorted.
QStringList filesBelow(const QString &root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Whether this system lets a user mount over a folder in a namespace of their own.
bool canHideFolders(const QString &folder) {
    return run(QStringLiteral("unshare"), {"-rm", "sh", "-c", "mount -t tmpfs none \"$0\"", folder})
               .first == 0;
}

// Under a loose umask (a learner whose group, or everyone, may write what they make), and over a
// prefix whose folders an older install left open to everyone, the install leaves nothing that
// runs the program, nor the folders that hold it, writable by others: whoever could write there
// could put another program in its place. Under a strict umask (077) the program's tree is still
// readable by all, as its folders were meant to be (0755).
TEST(Install, WhatRunsTheProgramIsWritableByTheLearnerAloneWhateverTheUmask) {
    testsupport::ensureCoreApp();
    for (const char *mask : {"002", "000", "077"}) {
        SCOPED_TRACE(mask);
        QTemporaryDir sandbox;
        ASSERT_TRUE(sandbox.isValid());
        const QString prefix = sandbox.filePath("prefix");
        for (const char *open : {"", "/lib", "/bin"}) {
            ASSERT_TRUE(QDir().mkpath(prefix + open));
            ASSERT_EQ(::chmod(QFile::encodeName(prefix + open).constData(), 0777), 0);
        }
        const auto [installed, installLog] = run(
            QStringLiteral("sh"), {"-c",
                                   QStringLiteral("umask %1; exec \"$0\" --install \"$1\" "
                                                  "--prefix \"$2\"")
                                       .arg(QLatin1String(mask)),
                                   QStringLiteral(QW_CMAKE), QStringLiteral(QW_BUILD_DIR), prefix});
        ASSERT_EQ(installed, 0) << installLog.toStdString();
        QStringList open;
        QDirIterator it(prefix,
                        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (entry.isSymLink())
                continue;
            if (entry.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
                open << QDir(prefix).relativeFilePath(entry.filePath());
        }
        EXPECT_TRUE(open.isEmpty()) << open.join(' ').toStdString();
        for (const char *folder : {"", "/lib", "/lib/quenwick", "/bin"})
            EXPECT_FALSE(QFileInfo(prefix + folder).permissions() &
                         (QFileDevice::WriteGroup | QFileDevice::WriteOther))
                << folder;
        QStringList closed;
        QDirIterator tree(prefix + "/lib/quenwick/" + kVersion, QDir::Dirs | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (tree.hasNext()) {
            const QFileInfo folder(tree.next());
            const QFileDevice::Permissions all = QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup;
            if (!folder.isSymLink() && (folder.permissions() & all) != all)
                closed << QDir(prefix).relativeFilePath(folder.filePath());
        }
        EXPECT_TRUE(closed.isEmpty()) << closed.join(' ').toStdString();
    }
}

TEST(Install, TheInstalledProgramRunsAloneUpdatesItselfAndIsRemovedWhole) {
    testsupport::ensureCoreApp();
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString prefix = sandbox.filePath("prefix");
    const auto [installed, installLog] =
        run(QStringLiteral(QW_CMAKE), {"--install", QW_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(installed, 0) << installLog.toStdString();

    // The layout: the tree, the link to it, the launcher, the desktop entry and the icon.
    const QString home = prefix + "/lib/quenwick";
    const QString tree = home + "/" + kVersion;
    EXPECT_EQ(linkAt(home + "/current"), kVersion);
    EXPECT_EQ(linkAt(prefix + "/bin/quenwick"), "../lib/quenwick/current/bin/quenwick");
    for (const char *file :
         {"bin/quenwick", "lib/libqw_ffi.so", "lib/quenwick/quenwick-media.so",
          "lib/quenwick/quenwick-charts.so", "share/quenwick/media/sounds/key.wav",
          "share/quenwick/install-tree"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo(tree + "/" + file).isFile());
    }
    EXPECT_TRUE(readFile(prefix + "/share/applications/org.quenwick.Grove.desktop")
                    .contains("\nExec=\"" + QFile::encodeName(prefix) + "/bin/quenwick\"\n"));
    EXPECT_TRUE(
        QFileInfo(prefix + "/share/icons/hicolor/scalable/apps/org.quenwick.Grove.svg").isFile());
    // The program's own library comes from its tree, and the modules find all they need.
    QProcessEnvironment trace = QProcessEnvironment::systemEnvironment();
    trace.insert("LD_TRACE_LOADED_OBJECTS", "1");
    const auto [traced, libraries] = run(prefix + "/bin/quenwick", {}, trace);
    EXPECT_EQ(traced, 0);
    EXPECT_TRUE(libraries.contains("libqw_ffi.so => " + tree + "/bin/../lib/libqw_ffi.so"))
        << libraries.toStdString();
    for (const char *module : {"quenwick-media.so", "quenwick-charts.so"}) {
        const auto [listed, needs] = run("ldd", {tree + "/lib/quenwick/" + module});
        EXPECT_EQ(listed, 0);
        EXPECT_FALSE(needs.contains("not found")) << needs.toStdString();
    }

    // A signed release on the local feed, with a stand-in for the new version's program.
    testsupport::ReleaseServer release;
    ASSERT_TRUE(release.start());
    testsupport::ReleaseKey key;
    release.publish("99.0.0",
                    testsupport::makePackage(
                        {{"bin/quenwick",
                          PackageMember::Type::file,
                          testsupport::standInProgram("new"),
                          {},
                          0755},
                         {"share/quenwick/install-tree", PackageMember::Type::file, "marker\n"}}),
                    key);
    const QString config = sandbox.filePath("config");
    {
        QSettings settings(config + "/Quenwick/Quenwick.ini", QSettings::IniFormat);
        settings.setValue("updateFeedURL", release.manifestURL().toString());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"home", "data", "cache", "run", "tmp"})
        QDir().mkpath(sandbox.filePath(folder));
    QFile::setPermissions(sandbox.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("HOME", sandbox.filePath("home"));
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", sandbox.filePath("data"));
    env.insert("XDG_CACHE_HOME", sandbox.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", sandbox.filePath("run"));
    env.insert("TMPDIR", sandbox.filePath("tmp"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XCTestConfigurationFilePath", "x");
    env.insert("QW_TEST_RELEASE_KEY", QString::fromLatin1(key.publicKey().toBase64()));
    env.remove("QW_SOURCE_DIR");

    // Started through the launcher, with the build and source trees hidden where the system
    // allows it, as if they had been deleted.
    QString program = QStringLiteral("sh");
    QStringList arguments{"-c", "exec \"$0\" -installUpdate 1", prefix + "/bin/quenwick"};
    const bool hidden = canHideFolders(sandbox.filePath("tmp"));
    if (hidden) {
        program = QStringLiteral("unshare");
        arguments = QStringList{"-rm",
                                "sh",
                                "-c",
                                "mount -t tmpfs none \"$1\" && mount -t tmpfs none \"$2\" && "
                                "exec \"$0\" -installUpdate 1",
                                prefix + "/bin/quenwick",
                                QW_BUILD_DIR,
                                QW_SOURCE_DIR};
    }
    RecordProperty("buildTreeHidden", hidden ? 1 : 0);
    QProcess quenwick;
    quenwick.setProcessEnvironment(env);
    quenwick.setProcessChannelMode(QProcess::MergedChannels);
    quenwick.start(program, arguments);
    ASSERT_TRUE(quenwick.waitForStarted());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return quenwick.state() == QProcess::NotRunning; }, 90'000))
        << quenwick.readAll().toStdString();
    const QString output = QString::fromLocal8Bit(quenwick.readAll());
    EXPECT_EQ(quenwick.exitCode(), 0) << output.toStdString();

    // The new tree runs; the old one is the backup.
    EXPECT_EQ(linkAt(home + "/current"), "99.0.0") << output.toStdString();
    EXPECT_EQ(linkAt(home + "/previous"), kVersion);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return readFile(home + "/99.0.0/version") == "new\n"; }, 10'000));
    EXPECT_EQ(readFile(home + "/99.0.0/ran"), "--after-update\n");
    QFile::remove(home + "/99.0.0/version");
    EXPECT_EQ(run(prefix + "/bin/quenwick", {}).first, 0);
    EXPECT_EQ(readFile(home + "/99.0.0/version"), "new\n");

    // Uninstalled: the learner's data and what others keep in the prefix stay.
    testsupport::writeFile(prefix + "/share/Quenwick/vocab.sqlite", "the learner's");
    testsupport::writeFile(prefix + "/bin/other", "not ours", 0755);
    const auto [removed, removeLog] =
        run(QStringLiteral(QW_CMAKE),
            {"-DPREFIX=" + prefix, "-P", QW_SOURCE_DIR "/cmake/QwUninstall.cmake"});
    EXPECT_EQ(removed, 0) << removeLog.toStdString();
    EXPECT_EQ(filesBelow(prefix), QStringList({"bin/other", "share/Quenwick/vocab.sqlite"}));
}

} // namespace

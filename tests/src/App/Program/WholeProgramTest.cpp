// Starts the program through `program::run` (what `main` calls) with a temporary HOME and XDG
// folders inside it, sees its first page, quits through the guarded quit, and finds the store.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "Coordinator/AppCoordinator.h"
#include "Program/Program.h"
#include "Shell/MainWindow.h"
#include "Shell/QuitGuard.h"
#include "Shell/RootView.h"

namespace {

// Set by main to its own temporary folder. The tests of one run share it, so a later test finds
// the files an earlier one left.
QTemporaryDir *home = nullptr;

// Runs the program; `whileRunning` is called once its first page is painted.
int runProgram(const std::function<void(program::Program &)> &whileRunning,
               QStringList extra = {}) {
    QStringList args{QStringLiteral("quenwick")};
    args += extra;
    // Owns the characters that argv points to. It is filled completely before the pointers are
    // taken and stays alive until `program::run` returns.
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // The closing null is part of the argv convention but not of argc, which is counted from
    // `bytes`.
    argv.push_back(nullptr);
    int argc = int(bytes.size());
    QTimer poll;
    poll.setInterval(10);
    // The Program exists only once the blocking `program::run` has made it, so a timer started
    // beforehand looks for it from inside the event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        program::Program *p = program::Program::current();
        if (!p)
            return;
        // Without this stop, later ticks would connect the callback again.
        poll.stop();
        QObject::connect(
            p, &program::Program::firstPaint, p, [p, &whileRunning] { whileRunning(*p); },
            Qt::SingleShotConnection);
    });
    poll.start();
    return program::run(argc, argv.data());
}

// Must agree with the XDG_DATA_HOME that main sets: the program's data folder lies below it.
QString dataFolder() {
    return QDir(home->path()).filePath(QStringLiteral(".local/share/Quenwick"));
}

TEST(WholeProgram, OpensTheFirstPageQuitsThroughTheGuardAndKeepsTheStore) {
    std::string identity;
    bool painted = false;
    const int code = runProgram([&](program::Program &p) {
        // Shows that the callback ran at all; an exit code of 0 alone would not tell a painted
        // page from a program that ended early.
        painted = true;
        identity = p.mainWindow()->root()->identity();
        const QImage shot = p.mainWindow()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // This picture vanishes with the temporary home; setting QW_SCREENSHOT to a path keeps a
        // copy elsewhere.
        shot.save(QDir(home->path()).filePath(QStringLiteral("main-window.png")));
        if (qEnvironmentVariableIsSet("QW_SCREENSHOT"))
            shot.save(qEnvironmentVariable("QW_SCREENSHOT"));
        // The quit must be granted, and it is also what lets `program::run` return.
        EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(painted);
    EXPECT_EQ(identity, "welcome"); // a new learner starts on the welcome screen
    EXPECT_TRUE(QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("vocab.sqlite"))));
    // The lock went with the program.
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("quenwick.lock"))));
    // The Program is gone by the time run returns, so the next test's poll cannot pick up an old
    // one.
    EXPECT_EQ(program::Program::current(), nullptr);
}

// The home still holds a learner who has not been through the welcome screen, so "main" here comes
// from the argument and not from saved progress.
TEST(WholeProgram, PaneArgumentOpensTheMainScreenOnThatPane) {
    std::string identity;
    const int code = runProgram(
        [&](program::Program &p) {
            identity = p.mainWindow()->root()->identity();
            const QImage shot = p.mainWindow()->grab().toImage();
            if (qEnvironmentVariableIsSet("QW_SCREENSHOT_MAIN"))
                shot.save(qEnvironmentVariable("QW_SCREENSHOT_MAIN"));
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        },
        {QStringLiteral("-pane"), QStringLiteral("home")});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(identity, "main");
}

} // namespace

int main(int argc, char **argv) {
    // Declared before the QApplication, so it is destroyed, and the folder removed, after it.
    QTemporaryDir dir;
    home = &dir;
    const QString h = dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qunsetenv("XCTestConfigurationFilePath");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the variables above, since Qt reads the platform choice at this point.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

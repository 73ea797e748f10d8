// Starts the program through `program::run` (what `main` calls) with a temporary HOME and XDG
// folders inside it, sees its first page, quits through the guarded quit, and finds the store.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/ForceUpdate/ForceUpdateOverlay.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeCrossFade.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "KQProgress/AppUpdater.h"
#include "KQProgress/RemoteConfigService.h"
#include "Platform/Update/PackageInstaller.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"
#include "support/CloseKeys.h"
#include "support/ConfigServer.h"
#include "support/EventLoop.h"
#include "support/FakePortal.h"
#include "support/JsonReplies.h"

namespace {

using roadtest::home;
using roadtest::runProgram;

QString dataFolder() {
    return QDir(home->path()).filePath(QStringLiteral(".local/share/Quenwick"));
}

TEST(WholeProgram, OpensTheFirstPageQuitsThroughTheGuardAndKeepsTheStore) {
    std::string identity;
    bool painted = false;
    const int code = runProgram([&](program::Program &p) {
        painted = true;
        identity = p.mainWindow()->root()->identity();
        const QImage shot = p.mainWindow()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(QDir(home->path()).filePath(QStringLiteral("main-window.png")));
        if (qEnvironmentVariableIsSet("QW_SCREENSHOT"))
            shot.save(qEnvironmentVariable("QW_SCREENSHOT"));
        EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(painted);
    EXPECT_EQ(identity, "welcome"); // a new learner starts on the welcome screen
    EXPECT_TRUE(QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("vocab.sqlite"))));
    // The lock went with the program.
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("quenwick.lock"))));
    EXPECT_EQ(program::Program::current(), nullptr);
}

TEST(WholeProgram, TheDataFolderAndTheLearnersFilesAreTheLearnersAlone) {
    // As an older version left them: open to everyone.
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    const QString oldFile = QDir(dataFolder()).filePath(QStringLiteral("self-rate.jsonl"));
    QFile file(oldFile);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.close();
    ASSERT_TRUE(QFile::setPermissions(oldFile, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(dataFolder(), QFile::permissions(dataFolder()) |
                                                        QFile::ReadOther | QFile::ExeOther));
    const QString store = QDir(dataFolder()).filePath(QStringLiteral("vocab.sqlite"));
    QFile::remove(store);

    const int code =
        runProgram([](program::Program &p) { p.quitGuard().quit(shell::QuitGuard::Reason::user); });
    EXPECT_EQ(code, 0);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(dataFolder()) & others, QFile::Permissions());
    const QStringList files = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden);
    // Made in this run and mended from before.
    EXPECT_TRUE(files.contains(QStringLiteral("vocab.sqlite")));
    EXPECT_TRUE(files.contains(QStringLiteral("funnel-queue.json")));
    EXPECT_TRUE(files.contains(QStringLiteral("self-rate.jsonl")));
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QFile::permissions(QDir(dataFolder()).filePath(name)) & others,
                  QFile::Permissions());
    }
}

// Packages are left only by an installed copy's update, whose lock lives in its install: a copy
// run from its build tree cannot tell whether an update is in flight, and leaves them to the
// install's own next start.
TEST(WholeProgram, AStartOutsideAnInstallLeavesDownloadedPackagesAlone) {
    QTemporaryDir temp;
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString stale =
        temp.filePath(platformupdate::PackageInstaller::downloadName(QStringLiteral("9.9.9")));
    QFile file(stale);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const int code =
        runProgram([](program::Program &p) { p.quitGuard().quit(shell::QuitGuard::Reason::user); });
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFileInfo::exists(stale));
}

// The first paint runs with one helper thread for Qt's split fills; the shared pool is whole
// again for everything after it.
TEST(WholeProgram, TheSharedThreadPoolIsWholeAgainAfterTheFirstPaint) {
    QThreadPool *pool = QThreadPool::globalInstance();
    const int own = pool->maxThreadCount();
    pool->setMaxThreadCount(3);
    int afterPaint = 0;
    const int code = runProgram([&](program::Program &p) {
        afterPaint = pool->maxThreadCount();
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    pool->setMaxThreadCount(own);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(afterPaint, 3);
}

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

// The settings window, opened from the main window with Ctrl+, as the learner does, closes on
// Ctrl+W and on Esc while it is the active window; the program keeps running on its main window.
TEST(WholeProgram, CtrlWAndEscCloseTheSettingsWindowWhileItIsActive) {
    const int code = runProgram(
        [&](program::Program &p) {
            for (const auto &k : testsupport::kSettingsCloseKeys) {
                SCOPED_TRACE(k.name);
                p.mainWindow()->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(p.mainWindow()));
                QWidget *inMain =
                    QApplication::focusWidget() ? QApplication::focusWidget() : p.mainWindow();
                QTest::keyClick(inMain, Qt::Key_Comma, Qt::ControlModifier);
                QPointer<settings::SettingsWindow> window = settings::SettingsWindow::current();
                ASSERT_NE(window, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                // Wherever the focus is in the window.
                QWidget *target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
                ASSERT_EQ(target->window(), window.data());
                QTest::keyClick(target, k.key, k.modifiers);
                EXPECT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }));
                EXPECT_EQ(settings::SettingsWindow::current(), nullptr);
                EXPECT_TRUE(p.mainWindow()->isVisible());
                EXPECT_FALSE(p.quitGuard().quitting());
            }
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        },
        {QStringLiteral("-pane"), QStringLiteral("home")});
    EXPECT_EQ(code, 0);
}

// The program's main window cross-fades a change of theme; the theme is in force at once.
TEST(WholeProgram, AChangeOfThemeCrossFadesOverTheMainWindow) {
    int overlays = -1;
    QString chosen, inForce;
    const int code = runProgram([&](program::Program &p) {
        hqxthemekit::ThemeEngine &engine = hqxthemekit::ThemeEngine::shared();
        for (const auto &t : engine.themes())
            if (t.id != engine.current().id)
                chosen = t.id;
        engine.selectTheme(chosen);
        inForce = engine.current().id;
        overlays = int(
            p.mainWindow()->sceneHost()->findChildren<hqxthemekit::CrossFadeOverlay *>().size());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(inForce, chosen);
    EXPECT_EQ(overlays, 1);
}

TEST(WholeProgram, TheDesktopsReduceMotionReachesEveryViewOfTheMainWindow) {
    if (testsupport::PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    testsupport::PortalOnBus portal;
    ASSERT_TRUE(portal.registered);
    portal.portal->animations = false;
    bool atStart = false, afterChange = true, fadeAfterChange = true;
    const int code = runProgram([&](program::Program &p) {
        const hqxthemekit::ThemeContext *scene = p.mainWindow()->sceneHost()->context();
        // Asked after the first paint, without waiting: the answer reaches the views when it comes.
        atStart = QTest::qWaitFor([&] { return scene->reduceMotion(); }, 5000);
        // The desktop turns its animations back on.
        portal.portal->animations = true;
        portal.announce(QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("enable-animations"), true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !scene->reduceMotion(); }, 5000));
        afterChange = scene->reduceMotion();
        auto *fade = p.mainWindow()->sceneHost()->findChild<hqxthemekit::ThemeCrossFade *>();
        fadeAfterChange = fade && fade->reduceMotion();
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(atStart);
    EXPECT_FALSE(afterChange);
    EXPECT_FALSE(fadeAfterChange);
}

// A study configuration whose application control asks this platform for at least `minVersion`.
QByteArray configDocument(const std::string &minVersion) {
    return testsupport::gatedConfig(minVersion, "gate-" + minVersion);
}

QString configCache() {
    return QDir(dataFolder())
        .filePath(QString::fromLatin1(kqprogress::RemoteConfigService::kCacheFile));
}

// The configuration as an earlier run accepted and kept it.
void keepConfig(const std::string &minVersion) {
    QDir().mkpath(dataFolder());
    QFile f(configCache());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const nlohmann::json cache{{"json", configDocument(minVersion).toStdString()}};
    f.write(QByteArray::fromStdString(cache.dump()));
}

// Whether the update overlay covers the window's content and the pages take no input.
void expectGate(program::Program &p, bool required, const std::string &minVersion = {}) {
    shell::MainWindow *w = p.mainWindow();
    forceupdate::ForceUpdateOverlay *overlay = w->forceUpdateOverlay();
    EXPECT_EQ(overlay != nullptr, required);
    EXPECT_EQ(w->root()->isEnabled(), !required);
    // The update check answers in the settings pane, which the overlay covers.
    const QAction *check = w->menuBar()->findChild<QAction *>(QStringLiteral("checkForUpdates"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->isEnabled(), !required);
    if (!overlay)
        return;
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->parentWidget(), w->sceneHost());
    EXPECT_EQ(overlay->geometry(), w->sceneHost()->rect());
    EXPECT_TRUE(overlay->model().message.contains(QString::fromStdString(minVersion)));
    ASSERT_NE(overlay->updateButton(), nullptr);
    // Nothing under the overlay is reachable with the pointer.
    const QPoint centre = w->sceneHost()->rect().center();
    QWidget *hit = w->sceneHost()->childAt(centre);
    EXPECT_TRUE(hit == overlay || overlay->isAncestorOf(hit));
}

TEST(WholeProgram, AKeptMinimumAboveThisVersionCoversTheWindowAndOneBelowDoesNot) {
    struct Case {
        std::string minVersion;
        bool required;
    };
    for (const Case &c : {Case{"99.0.0", true}, Case{"0.0.1", false}}) {
        SCOPED_TRACE(c.minVersion);
        keepConfig(c.minVersion);
        bool ran = false;
        const int code = runProgram([&](program::Program &p) {
            ran = true;
            expectGate(p, c.required, c.minVersion);
            if (c.required && qEnvironmentVariableIsSet("QW_SCREENSHOT_FORCE_UPDATE"))
                p.mainWindow()->grab().toImage().save(
                    qEnvironmentVariable("QW_SCREENSHOT_FORCE_UPDATE"));
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
    QFile::remove(configCache());
}

TEST(WholeProgram, AnAcceptedRefreshRaisingTheMinimumShowsTheOverlayAtOnceAndLoweringItLiftsIt) {
    keepConfig("0.0.1");
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::ConfigServer content(server);
    QNetworkAccessManager nam;
    bool ran = false;
    const int code = runProgram([&](program::Program &p) {
        ran = true;
        kqprogress::RemoteConfigService &remote = p.context().app->remoteConfigService();
        expectGate(p, false);
        content.serve(configDocument("99.0.0"), "\"up\"");
        testsupport::await(remote.refresh(content.base(), &nam));
        expectGate(p, true, "99.0.0");
        content.serve(configDocument("0.0.2"), "\"down\"");
        testsupport::await(remote.refresh(content.base(), &nam));
        expectGate(p, false);
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ran);
    QFile::remove(configCache());
}

// The settings file the program reads in the temporary home.
QSettings userDefaults() {
    return QSettings(QDir(home->path()).filePath(QStringLiteral(".config/Quenwick/Quenwick.ini")),
                     QSettings::IniFormat);
}
TEST(WholeProgram, LaunchChecksForAnUpdateSilentlyThenRefreshesThePacks) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    {
        QSettings defaults = userDefaults();
        defaults.setValue("updateFeedURL", server.url("/feed/linux-release.json").toString());
        defaults.setValue("contentURL", server.url("/content/api/app").toString());
    }
    const int code = runProgram([&](program::Program &p) {
        // Both servers answer 404: the silent check shows nothing and the refresh ends quietly.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (const auto &r : server.requests())
                if (r.path.startsWith("/content/"))
                    return true;
            return false;
        }));
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().front().path, QStringLiteral("/feed/linux-release.json"));
        EXPECT_EQ(p.context().updater->state().kind, kqprogress::AppUpdater::State::Kind::idle);
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    QSettings defaults = userDefaults();
    defaults.remove("updateFeedURL");
    defaults.remove("contentURL");
}

} // namespace

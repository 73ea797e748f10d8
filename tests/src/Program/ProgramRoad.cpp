#include "ProgramRoad.h"

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeCrossFade.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <execinfo.h>
#include <unistd.h>

namespace roadtest {

QTemporaryDir *home = nullptr;

int runProgram(const std::function<void(program::Program &)> &whileRunning, QStringList extra) {
    QStringList args{QStringLiteral("quenwick")};
    args += extra;
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    int argc = int(bytes.size());
    QTimer poll;
    poll.setInterval(10);
    // Once the learner's state is in as well: the first paint does not wait for it.
    const auto whenLoaded = [&whileRunning](program::Program *p) {
        app::AppCoordinator *app = p->context().app.get();
        if (app->loaded()) {
            whileRunning(*p);
            return;
        }
        QObject::connect(
            app, &app::AppCoordinator::loadedChanged, p, [p, &whileRunning] { whileRunning(*p); },
            Qt::SingleShotConnection);
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        program::Program *p = program::Program::current();
        if (!p)
            return;
        poll.stop();
        // The first paint can come before this poll sees the program.
        const QWindow *window = p->mainWindow()->windowHandle();
        if (window && window->isExposed() && p->mainWindow()->hasPainted()) {
            QTimer::singleShot(0, p, [p, whenLoaded] { whenLoaded(p); });
            return;
        }
        QObject::connect(
            p, &program::Program::firstPaint, p, [p, whenLoaded] { whenLoaded(p); },
            Qt::SingleShotConnection);
    });
    poll.start();
    return program::run(argc, argv.data());
}

void screenshot(program::Program &p, const QString &name) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        return;
    QDir().mkpath(out);
    hqxthemekit::ThemeEngine &engine = hqxthemekit::ThemeEngine::shared();
    const hqxthemekit::ThemeAppearanceMode before = engine.appearanceMode();
    for (const auto mode :
         {hqxthemekit::ThemeAppearanceMode::light, hqxthemekit::ThemeAppearanceMode::dark}) {
        engine.setAppearanceMode(mode);
        // A change of look cross-fades: the picture is taken once the new look is in.
        testsupport::waitUntil([&] {
            return p.mainWindow()
                ->sceneHost()
                ->findChildren<hqxthemekit::CrossFadeOverlay *>()
                .isEmpty();
        });
        p.mainWindow()->grab().save(
            QDir(out).filePath(name + (mode == hqxthemekit::ThemeAppearanceMode::dark
                                           ? QStringLiteral("-dark.png")
                                           : QStringLiteral("-light.png"))));
    }
    engine.setAppearanceMode(before);
    QApplication::processEvents();
}

} // namespace roadtest

namespace {

// A crash prints where it happened before the test ends, so that a rare one can be traced.
void printCrash(int signal) {
    void *frames[64];
    const int count = backtrace(frames, 64);
    const char note[] = "crashed; the stack:\n";
    (void)!write(2, note, sizeof note - 1);
    backtrace_symbols_fd(frames, count, 2);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGSEGV, printCrash);
    std::signal(SIGABRT, printCrash);
    QTemporaryDir dir;
    roadtest::home = &dir;
    const QString h = dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qunsetenv("XCTestConfigurationFilePath");
    // Offscreen, unless the test started a desktop of its own; a test may give the platform its
    // options (a screen of its own size).
    if (qEnvironmentVariable("QW_ROAD_DESKTOP") == QLatin1String("xcb"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen:"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

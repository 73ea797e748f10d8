#pragma once
// The running program: the entry `run` that `main` calls, and the objects that live for the whole
// run (the main window, its menus, the tray icon, the guarded quit, the termination signals).

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <optional>

#include "Program/CompositionRoot.h"
#include "Program/Shell/ShellContext.h"

namespace hqxthemekit {
class SystemColorScheme;
class SystemReduceMotion;
} // namespace hqxthemekit

namespace kqprogress {
class AppUpdater;
}
namespace shell {
class MainWindow;
class QuitGuard;
class TrayIcon;
} // namespace shell

namespace program {

class LaunchHandoff;
class TerminationSignals;

// The launch arguments given as "-name value" pairs ("-pane stats", "-windowSize 1280x800").
class LaunchArguments {
public:
    explicit LaunchArguments(const QStringList &arguments);
    std::optional<QString> value(const QString &name) const;

private:
    QStringList arguments_;
};

class Program : public QObject {
    Q_OBJECT

public:
    Program(Model &model, QSettings &defaults, const LaunchArguments &arguments);
    ~Program() override;

    // Shows the main window.
    void start();
    // The longest the learner's state waits for the window's first paint.
    static constexpr int kLoadHoldMs = 1000;
    shell::MainWindow *mainWindow() const { return window_; }
    shell::QuitGuard &quitGuard() const { return *guard_; }
    shell::TrayIcon &tray() const { return *tray_; }
    shell::ShellContext &context() { return context_; }
    kqprogress::AppUpdater &updater() const { return *updater_; }
    // The learner chose another interface language: quit through the guard, then start again.
    void relaunch();
    bool relaunchRequested() const { return relaunch_; }

    // The program of the current run, while it runs (tests reach it through this).
    static Program *current();

signals:
    // The main window painted its first page.
    void firstPaint();
    // A later copy's launch was followed: the window is forward and on its route.
    void launchFollowed();

private:
    void windowClosed();
    void followLaunch(const QStringList &arguments);
    void setUpUpdates();
    void setUpReminders();
    void afterFirstPaint();

    Model &model_;
    QSettings &defaults_;
    const LaunchArguments &arguments_;
    hqxthemekit::SystemColorScheme *colorScheme_;
    hqxthemekit::SystemReduceMotion *motion_ = nullptr;
    shell::ShellContext context_;
    shell::QuitGuard *guard_;
    shell::MainWindow *window_ = nullptr;
    shell::TrayIcon *tray_ = nullptr;
    TerminationSignals *signals_;
    LaunchHandoff *handoff_ = nullptr;
    kqprogress::AppUpdater *updater_ = nullptr;
    bool relaunch_ = false;
    int poolThreads_ = 0; // the global thread pool's size before the first paint
};

// The process entry: sets up the application, runs it, and returns the exit code. Uses the
// QApplication that exists (tests make one first), else makes its own.
int run(int &argc, char **argv);

} // namespace program

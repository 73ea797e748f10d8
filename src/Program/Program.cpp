#include "Program/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QSessionManager>
#include <QThread>
#include <QThreadPool>

#include <QTimer>

#include <any>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

#include <sys/resource.h>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/ContentService.h"
#include "DesignSystem/KeyboardRules.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "Foundation/HeapFill.h"
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/SystemReduceMotion.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeCrossFade.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeFonts.h"
#include "KQContent/ContentSettings.h"
#include "KQProgress/AppUpdater.h"
#include "KQProgress/Reminders.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"
#include "Platform/Audio/MediaLibrary.h"
#include "Platform/Audio/PulseApi.h"
#include "Platform/MissingServices.h"
#include "Platform/SecretStore.h"
#include "Platform/Update/PackageInstaller.h"
#include "Program/LaunchHandoff.h"
#include "Program/SettingsFile.h"
#include "Program/Shell/LaunchRoute.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuenwickAuthBridge.h"
#include "Program/Shell/QuenwickAuthPopup.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SettingsEntry.h"
#include "Program/Shell/TrayIcon.h"
#include "Program/Shell/WindowSize.h"
#include "Program/TerminationSignals.h"

namespace program {

namespace {
Program *running = nullptr;
// What the main thread takes new up to the first paint, in bytes.
constexpr std::size_t kStartHeap = std::size_t(6) << 20;

// How long a later copy keeps trying to hand its launch over, and one try's limit.
constexpr qint64 kHandOverMs = 8000;
constexpr int kHandOverTryMs = 2000;
constexpr const char *kAnotherCopyNotAnswering =
    "Quenwick Grove đang mở trên thư mục dữ liệu này nhưng không trả lời. Hãy chuyển sang cửa sổ "
    "đang mở, hoặc đóng nó rồi mở lại.";
constexpr const char *kNoLockAnywhere =
    "Quenwick Grove không mở được: không ghi được tệp khoá vào thư mục dữ liệu %@ cũng như vào "
    "thư mục tạm của phiên. Hãy kiểm tra quyền ghi và chỗ trống trên đĩa rồi mở lại.";
// Base64 of the Ed25519 key a test signs its releases with (honoured under a test host only).
constexpr const char *kTestReleaseKey = "QW_TEST_RELEASE_KEY";
} // namespace

LaunchArguments::LaunchArguments(const QStringList &arguments) : arguments_(arguments) {}

std::optional<QString> LaunchArguments::value(const QString &name) const {
    const QString flag = QLatin1Char('-') + name;
    for (qsizetype i = 1; i + 1 < arguments_.size(); ++i)
        if (arguments_[i] == flag)
            return arguments_[i + 1];
    return std::nullopt;
}

Program::Program(Model &model, QSettings &defaults, const LaunchArguments &arguments)
    : model_(model), defaults_(defaults), arguments_(arguments),
      // The desktop's look as it was on the last run until the portal answers, after the first
      // paint: light or dark is known without a round trip to the desktop.
      colorScheme_(new hqxthemekit::SystemColorScheme(
          &defaults, QString::fromLatin1(kDesktopColorSchemeKey), this)),
      guard_(new shell::QuitGuard(model.app, this)), signals_(new TerminationSignals(this)) {
    running = this;
    context_.app = model.app;
    context_.content = std::make_shared<app::ContentService>(model.app);
    context_.theme = &hqxthemekit::ThemeEngine::shared();
    context_.colorScheme = colorScheme_;
    context_.defaults = &defaults;
    context_.routeNotice = model.routeNotice.get();

    // Return presses the focused button on every screen and in every window.
    designsystem::installKeyboardRules();
    // Every end of the run goes through the guard.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(signals_, &TerminationSignals::terminate, this,
            [this] { guard_->quit(shell::QuitGuard::Reason::signal); });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { guard_->quit(shell::QuitGuard::Reason::sessionEnd); });

    features::feedback::QuenwickFeedbackBridge::configure(*context_.app);
    // The sign-in sheets run on the kit's one store; its launch step follows the main window.
    shell::AuthLaunchKit authKit = shell::QuenwickAuthBridge::launchKit(context_.app);
    context_.authStore = authKit.store;
    setUpUpdates();
    window_ = new shell::MainWindow(context_, *guard_);
    new shell::QuenwickAuthPopup(std::move(authKit), context_.app, window_);
    connect(window_, &shell::MainWindow::closed, this, &Program::windowClosed);
    connect(window_, &shell::MainWindow::firstPaint, this, &Program::firstPaint);
    // Changes of look cross-fade over the window's content, and the typed line shakes and pops,
    // unless the desktop reduces motion.
    auto *motion = new hqxthemekit::SystemReduceMotion(this);
    motion_ = motion;
    context_.reduceMotion = motion;
    auto *fade = new hqxthemekit::ThemeCrossFade(*context_.theme, window_->sceneHost());
    hqxthemekit::ThemeContext *scene = window_->sceneHost()->context();
    const auto followMotion = [fade, scene, motion] {
        fade->setReduceMotion(motion->isOn());
        scene->setReduceMotion(motion->isOn());
    };
    followMotion();
    connect(motion, &hqxthemekit::SystemReduceMotion::changed, fade, followMotion);
    tray_ = new shell::TrayIcon(context_, *guard_, *window_, this);
    connect(tray_, &shell::TrayIcon::settingsRequested, this,
            [this] { shell::openSettingsWindow(context_); });
    connect(&appservices::UILanguage::requests(), &appservices::RelaunchRequests::relaunchRequested,
            this, &Program::relaunch);
    setUpReminders();
    if (model.handoff) {
        handoff_ = model.handoff.get();
        connect(handoff_, &LaunchHandoff::arrived, this, &Program::followLaunch);
        handoff_->deliver();
    }
}

void Program::followLaunch(const QStringList &arguments) {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    const LaunchArguments later(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    if (const auto pane = later.value(QStringLiteral("pane")); pane && !pane->isEmpty())
        shell::followRoute(*model_.app, *model_.routeNotice, pane->toStdString());
    emit launchFollowed();
}

void Program::setUpUpdates() {
    kqprogress::AppUpdater::Options options;
    options.manifestURL = kqprogress::AppUpdater::defaultManifestURL();
    // After the swap the new copy is already starting; this one ends like any other quit.
    options.onTerminate = [this] { guard_->quit(shell::QuitGuard::Reason::relaunch); };
    // A test's own release key stands in for the maker's, under a test host only.
    if (appservices::UILanguage::underTestHost() && qEnvironmentVariableIsSet(kTestReleaseKey))
        options.installer.publicKey = QByteArray::fromBase64(qgetenv(kTestReleaseKey));
    updater_ = new kqprogress::AppUpdater(std::move(options), this);
    context_.updater = updater_;
    // "-installUpdate 1": a newer release the launch check finds is installed without asking.
    if (arguments_.value(QStringLiteral("installUpdate")) == QStringLiteral("1"))
        connect(
            updater_, &kqprogress::AppUpdater::checked, this,
            [this] {
                if (const auto &state = updater_->state();
                    state.kind == kqprogress::AppUpdater::State::Kind::available)
                    updater_->install(*state.release);
            },
            Qt::SingleShotConnection);
    // The launch task: a silent update check, then the pack refresh, one after the other. Each
    // server is reached only once its address is set.
    const auto refreshPacks = [this] {
        if (defaults_.contains(kqcontent::ContentSettings::baseKey))
            model_.app->refreshPacks();
    };
    if (defaults_.contains(QLatin1String(kqprogress::AppUpdater::kFeedSetting))) {
        connect(updater_, &kqprogress::AppUpdater::checked, this, refreshPacks,
                Qt::SingleShotConnection);
        updater_->check(true);
    } else {
        refreshPacks();
    }
}

void Program::setUpReminders() {
    // A click on a reminder or its "learn" action brings the main window forward.
    connect(&model_.app->reminderService(), &kqprogress::Reminders::learnRequested, this, [this] {
        window_->show();
        window_->raise();
        window_->activateWindow();
        model_.app->startNext();
    });
    model_.app->reminders().schedule(model_.app->save());
    connect(model_.app.get(), &app::AppCoordinator::loadedChanged, this,
            [this] { model_.app->reminders().schedule(model_.app->save()); });
}

Program::~Program() {
    delete tray_;
    delete window_;
    if (running == this)
        running = nullptr;
}

Program *Program::current() {
    return running;
}

namespace {

// Whether a library whose path holds `part` has been loaded into the process.
bool loaded(const char *part) {
    return dl_iterate_phdr(
               [](dl_phdr_info *info, size_t, void *wanted) {
                   return info->dlpi_name &&
                                  std::strstr(info->dlpi_name, static_cast<const char *>(wanted))
                              ? 1
                              : 0;
               },
               const_cast<char *>(part)) != 0;
}

// The peak resident set of this program's own memory, in kB. Not ru_maxrss: after a spawn
// through vfork that starts from the parent's peak.
long peakResidentKB() {
    long kb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

// One point of the cold-start benchmark: the CPU time of all threads so far and the peak RSS.
void report(const char *point) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // faults: the page faults so far (each costs a kernel entry); images, pulse, media and
    // charts: whether an image-format plugin, the sound server's library, the decoders and speech
    // engines, and Qt Charts were loaded by then.
    std::printf("%s cpu=%.4f rss=%ld faults=%ld images=%d pulse=%d media=%d charts=%d", point, cpu,
                peakResidentKB(), usage.ru_minflt + usage.ru_majflt,
                loaded("/imageformats/") ? 1 : 0, platform::pulseLibraryOpen() ? 1 : 0,
                platform::mediaLibraryOpen() ? 1 : 0, loaded("libQt6Charts") ? 1 : 0);
    // The waits for the disk so far (calls of fsync and its kin, and the time in them), where the
    // benchmark preloaded its counter: on the main thread, and on all threads.
    struct DiskWaits {
        long mainCalls;
        double mainMs;
        long allCalls;
        double allMs;
    };
    if (const auto count =
            reinterpret_cast<void (*)(DiskWaits *)>(dlsym(RTLD_DEFAULT, "qw_disk_waits"))) {
        DiskWaits waits{};
        count(&waits);
        std::printf(" syncs=%ld sync_ms=%.3f all_syncs=%ld all_sync_ms=%.3f", waits.mainCalls,
                    waits.mainMs, waits.allCalls, waits.allMs);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

void Program::start() {
    // For the cold-start benchmark: report the first paint and then the learner's data on
    // screen, then quit.
    if (arguments_.value(QStringLiteral("exitAfterFirstPaint")) == QStringLiteral("1"))
        connect(this, &Program::firstPaint, this, [this] {
            report("first paint");
            const auto shown = [this] {
                QTimer::singleShot(0, this, [this] {
                    QCoreApplication::processEvents(); // the pending layouts
                    window_->repaint();
                    report("data on screen");
                    // Nobody is there to answer: a route that opened a lesson ends as if
                    // "Thoát" was chosen.
                    guard_->setConfirm([](const appservices::Pending &, const QString &,
                                          const QString &) { return true; });
                    guard_->quit(shell::QuitGuard::Reason::user);
                });
            };
            if (model_.app->loaded())
                shown();
            else
                connect(model_.app.get(), &app::AppCoordinator::loadedChanged, this, shown,
                        Qt::SingleShotConnection);
        });
    // The window paints first, in home's loading state; the learner's state and the pages built
    // from it follow at once. A window that is not shown (minimised, on another desktop) does not
    // hold them for long.
    connect(this, &Program::firstPaint, model_.app.get(), &app::AppCoordinator::takeLoaded,
            Qt::SingleShotConnection);
    QTimer::singleShot(kLoadHoldMs, model_.app.get(), &app::AppCoordinator::takeLoaded);
    connect(this, &Program::firstPaint, this, &Program::afterFirstPaint, Qt::SingleShotConnection);
    // Qt splits large translucent fills over its global thread pool, starting a thread per core
    // the first time: for the one first paint that costs more than it saves. One helper until
    // the window has painted, then the pool as it was.
    QThreadPool *pool = QThreadPool::globalInstance();
    poolThreads_ = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    window_->show();
    if (const auto size = arguments_.value(QStringLiteral("windowSize")))
        if (const auto parsed = shell::parseWindowSize(*size))
            window_->applyContentSize(*parsed);
}

void Program::afterFirstPaint() {
    QThreadPool::globalInstance()->setMaxThreadCount(poolThreads_);
    // What an update stopped half-way left behind. An update in flight, another copy's or this
    // one's, holds the updater's lock, and the repair then leaves everything alone.
    platformupdate::PackageInstaller().repair();
    // The desktop's settings: the portal may be slow to answer, or missing.
    colorScheme_->follow();
    motion_->follow();
    tray_->start();
    // The keyring only once the window is up: it may ask for a password, or never answer.
    program::afterFirstPaint(model_);
}

void Program::windowClosed() {
    // With the tray icon shown the program keeps running without its window.
    if (!tray_->isShown())
        guard_->quit(shell::QuitGuard::Reason::lastWindow);
}

void Program::relaunch() {
    if (guard_->quit(shell::QuitGuard::Reason::relaunch))
        relaunch_ = true;
}

namespace {

// A start that cannot go on says why in a box, which the end of the session (SIGTERM) closes as a
// click would.
void tellStartFailure(const foundation::Error &error) {
    QString text;
    if (error.kind == foundation::ErrorKind::Closed) {
        text = QString::fromStdString(l10n::tr(kAnotherCopyNotAnswering));
    } else {
        const auto *folder = std::any_cast<QString>(&error.detail);
        text = l10n::qtr(kNoLockAnywhere, {folder ? folder->toStdString() : std::string()});
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenwick Grove"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startFailure"));
    TerminationSignals ending;
    QObject::connect(&ending, &TerminationSignals::terminate, &box, &QMessageBox::reject);
    box.exec();
}

void configureApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quenwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QW_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenwick Grove"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    hqxthemekit::unhintApplicationFont();
}

} // namespace

int run(int &argc, char **argv) {
    // First of all: a SIGTERM while the store opens still ends the run through the guard.
    TerminationSignals::install();
    struct Uninstall {
        ~Uninstall() { TerminationSignals::uninstall(); }
    } uninstall;
    // The first paint takes some megabytes of new memory on this thread (widgets, fonts, the
    // window's picture): the heap is filled for them in one go.
    foundation::fixHeapThresholds();
    foundation::fillHeap(kStartHeap);
    // A desktop without a portal or a sound server is a normal one: no warnings on stderr.
    platform::quietMissingServiceWarnings();
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    configureApplication();
    QSettings defaults;
    makeSettingsPrivate(defaults.fileName()); // before anything writes a setting
    defaults.sync(); // read again: a link put aside leaves a new file in its place
    appservices::UILanguage::apply(defaults);
    QStringList argumentList;
    for (int i = 0; i < argc; ++i)
        argumentList << QString::fromLocal8Bit(argv[i]);
    const LaunchArguments arguments(argumentList);

    platform::KeychainSecretStore secrets;
    ModelInputs inputs;
    inputs.theme = &hqxthemekit::ThemeEngine::shared();
    inputs.defaults = &defaults;
    inputs.secrets = &secrets;
    inputs.pane = arguments.value(QStringLiteral("pane"));
    if (argumentList.contains(QLatin1String(platformupdate::kAfterUpdateArgument)))
        inputs.lockWaitMs = platformupdate::kAfterUpdateLockWaitMs;
    if (!inputs.pane && defaults.contains(QStringLiteral("pane")))
        inputs.pane = defaults.value(QStringLiteral("pane")).toString();
    auto model = makeModel(inputs);
    // Another copy runs on this data folder: it takes this launch's arguments and comes forward.
    // One started at the same moment may not listen yet, or may be ending: the hand-over is tried
    // again, and the lock with it, for a few seconds.
    QStringList rest = argumentList;
    rest.removeFirst();
    QElapsedTimer handingOver;
    handingOver.start();
    while (!model && model.error().kind == foundation::ErrorKind::Closed &&
           handingOver.elapsed() < kHandOverMs) {
        const auto *socket = std::any_cast<QString>(&model.error().detail);
        if (!socket)
            break;
        if (LaunchHandoff::handOver(*socket, rest, kHandOverTryMs))
            return 0;
        QThread::msleep(100);
        model = makeModel(inputs);
    }
    if (!model) {
        std::fprintf(stderr, "Quenwick Grove: %s\n", model.error().describe().c_str());
        tellStartFailure(model.error());
        return 1;
    }
    int code = 0;
    bool relaunch = false;
    {
        Program program(*model, defaults, arguments);
        program.start();
        code = QApplication::exec();
        relaunch = program.relaunchRequested();
    }
    // The last writes (what the store still refuses goes to a side file), then the lock: only
    // then may another copy open the store. A copy started meanwhile finds no one listening and
    // takes the lock once it is free.
    model->handoff.reset();
    model->app->closeStore();
    model->app.reset();
    model->lock->release();
    if (relaunch) {
        QStringList rest = argumentList;
        rest.removeFirst();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), rest))
            std::fprintf(stderr, "Quenwick Grove: could not start again\n");
    }
    return code;
}

} // namespace program

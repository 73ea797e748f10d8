// The whole program on a private session bus whose Secret Service never answers (a keyring
// that waits for a password nobody types): a guest's start never calls it; for a stored
// session the window paints without waiting on it, the keyring is asked only after that, the
// window says why, and the program quits while it still has not answered.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ctime>

#include "App/Coordinator/AppCoordinator.h"
#include "Platform/SecretServiceWaits.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "support/EventLoop.h"

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Runs the program through its entry; `atPaint` is called once its window has painted.
int runProgram(const std::function<void(program::Program &)> &atPaint) {
    QByteArray name("quenwick");
    char *argv[] = {name.data(), nullptr};
    int argc = 1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        program::Program *p = program::Program::current();
        if (!p)
            return;
        poll.stop();
        if (p->mainWindow()->hasPainted()) {
            QTimer::singleShot(0, p, [p, &atPaint] { atPaint(*p); });
            return;
        }
        QObject::connect(
            p, &program::Program::firstPaint, p, [p, &atPaint] { atPaint(*p); },
            Qt::SingleShotConnection);
    });
    poll.start();
    return program::run(argc, argv);
}

// Owns "org.freedesktop.secrets", takes every call and never replies.
class SilentSecrets : public QDBusVirtualObject {
public:
    int calls = 0;
    int callsBeforePaint = 0;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return true;
        ++calls;
        const program::Program *p = program::Program::current();
        if (!p || !p->mainWindow() || !p->mainWindow()->hasPainted())
            ++callsBeforePaint;
        return true; // handled: no reply, ever
    }
};

QProcess *bus = nullptr;
SilentSecrets *secrets = nullptr;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A guest on the built-in units with no content service set: nothing needs a secret, so the
// Secret Service is never called and its dialog never comes.
TEST(KeyringWait, AGuestsStartNeverCallsTheSecretService) {
    if (!secrets)
        GTEST_SKIP() << "no dbus-daemon for a private session bus";
    secrets->calls = 0;
    bool noticeShown = true;
    const int code = runProgram([&](program::Program &p) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return p.context().app->loaded(); }));
        // Well past the moment the keyring used to be asked, and past the notice's delay.
        QElapsedTimer settle;
        settle.start();
        testsupport::waitUntil(
            [&] { return settle.elapsed() > 3 * platform::SecretServiceWaits::kDialogAfterMs; },
            10000);
        noticeShown = p.mainWindow()->findChild<QWidget *>("KeyringNotice")->isVisible();
        EXPECT_FALSE(p.context().app->waitingForKeyring());
        EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(secrets->calls, 0) << "the Secret Service was called for a guest";
    EXPECT_FALSE(noticeShown);
}

// A learner whose session is stored: the window paints first, the keyring is asked only after
// that, the window says why it waits, and the program runs and quits while the keyring never
// answers.
TEST(KeyringWait, TheWindowPaintsFirstAndTheProgramRunsWhileTheKeyringNeverAnswers) {
    if (!secrets)
        GTEST_SKIP() << "no dbus-daemon for a private session bus";
    secrets->calls = secrets->callsBeforePaint = 0;
    {
        QSettings defaults(QSettings::IniFormat, QSettings::UserScope, "Quenwick", "Quenwick");
        defaults.setValue("qw.keyringHoldsSession.org.quenwick.Grove.session", true);
    }
    QElapsedTimer wall;
    wall.start();
    const double cpuAtStart = cpuSeconds();
    double paintWallMs = -1, paintCpu = -1;
    bool askedAfterPaint = false, noticeShown = false;
    QString notice;
    const int code = runProgram([&](program::Program &p) {
        paintWallMs = double(wall.elapsed());
        paintCpu = cpuSeconds() - cpuAtStart;
        // The keyring is asked right after the paint; it never answers.
        askedAfterPaint = testsupport::waitUntil([] { return secrets->calls > 0; }, 10000);
        // The window says what it waits for and that the learner goes on.
        auto *row = p.mainWindow()->findChild<QWidget *>("KeyringNotice");
        noticeShown = testsupport::waitUntil([&] { return row->isVisible(); }, 10000);
        notice = row->findChild<QLabel *>()->text();
        // The learner's state comes in meanwhile: the program is usable.
        EXPECT_TRUE(testsupport::waitUntil([&] { return p.context().app->loaded(); }));
        EXPECT_FALSE(p.context().app->account().has_value());
        EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(secrets->callsBeforePaint, 0) << "the Secret Service was called before the paint";
    EXPECT_TRUE(askedAfterPaint);
    EXPECT_TRUE(noticeShown);
    EXPECT_TRUE(notice.contains(QString::fromUtf8("phiên đăng nhập"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromUtf8("vẫn học bình thường"))) << notice.toStdString();
    // A call that waited would block for the bus's 25 s reply timeout.
    EXPECT_LT(paintWallMs, 10000);
    EXPECT_LT(paintCpu, 1.0);
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir dir;
    const QString h = dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qunsetenv("XCTestConfigurationFilePath");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // A session bus of this test's own, before anything connects to one.
    QProcess daemon;
    const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (!dbusDaemon.isEmpty()) {
        daemon.start(dbusDaemon, {"--session", "--nofork", "--print-address=1"});
        if (daemon.waitForStarted() && daemon.waitForReadyRead(10000)) {
            const QByteArray address = daemon.readLine().trimmed();
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            bus = &daemon;
        }
    }
    QApplication app(argc, argv);
    SilentSecrets silent;
    if (bus) {
        QDBusConnection connection = QDBusConnection::sessionBus();
        if (connection.registerService(QStringLiteral("org.freedesktop.secrets")) &&
            connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &silent,
                                             QDBusConnection::SubPath))
            secrets = &silent;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (bus) {
        daemon.kill();
        daemon.waitForFinished();
    }
    return result;
}

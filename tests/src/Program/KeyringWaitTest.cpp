// The whole program on a private session bus whose Secret Service never answers (a keyring
// that waits for a password nobody types): a guest's start never calls it; for a stored
// session the window paints without waiting on it, the keyring is asked only after that, the
// window says why, and the program quits while it still has not answered.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ctime>

#include "App/Coordinator/AppCoordinator.h"
#include "Platform/SecretServiceWaits.h"
#include "Program/Program.h"
#include "Program/Shell/AccountNotice.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/Sidebar.h"
#include "support/EventLoop.h"

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>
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

// Owns "org.freedesktop.secrets" and counts the calls it takes. Silent, it does not reply (a
// keyring that waits for a password nobody types); otherwise it answers as a keyring does whose
// lookups end in the way its mode says.
class ScriptedSecrets : public QDBusVirtualObject {
public:
    enum class Mode {
        silent,
        dismissed, // the item is in a locked keyring whose unlock prompt the learner dismisses
        error,     // the lookup fails
        timeout,   // the lookup gets no reply in time
        notFound,  // an open keyring without the item
    };
    int calls = 0;
    int callsBeforePaint = 0;
    int lookups = 0;

    // Answers from now on as `m` says, the calls held while silent first: the Secret Service
    // library of the process keeps its connection from one run of the program to the next.
    void use(Mode m) {
        mode = m;
        if (mode == Mode::silent)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (const QDBusMessage &message : std::exchange(held, {}))
            bus.send(answer(message, bus));
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return true;
        ++calls;
        const program::Program *p = program::Program::current();
        if (!p || !p->mainWindow() || !p->mainWindow()->hasPainted())
            ++callsBeforePaint;
        if (mode == Mode::silent) {
            held.push_back(message); // handled: no reply while silent
            return true;
        }
        QDBusConnection bus(connection);
        bus.send(answer(message, bus));
        return true;
    }

private:
    using Paths = QList<QDBusObjectPath>;
    Mode mode = Mode::silent;
    QList<QDBusMessage> held;
    static constexpr const char *kPrompt = "/org/freedesktop/secrets/prompt/p1";

    QDBusMessage answer(const QDBusMessage &m, QDBusConnection &bus) {
        const QString member = m.member();
        const QList<QVariant> args = m.arguments();
        if (member == "OpenSession") {
            if (args.value(0).toString() != "plain")
                return m.createErrorReply("org.freedesktop.DBus.Error.NotSupported", "plain only");
            return m.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                  QVariant::fromValue(QDBusObjectPath(
                                      QStringLiteral("/org/freedesktop/secrets/session/s1")))});
        }
        if (member == "GetAll")
            return m.createReply(QVariant::fromValue(QVariantMap()));
        if (member == "Get" && args.value(1).toString() == "Locked")
            return m.createReply(
                QVariant::fromValue(QDBusVariant(QVariant(mode != Mode::notFound))));
        if (member == "SearchItems") {
            ++lookups;
            const QDBusObjectPath item(
                QStringLiteral("/org/freedesktop/secrets/collection/login/1"));
            switch (mode) {
            case Mode::error:
                return m.createErrorReply("org.freedesktop.DBus.Error.Failed", "broken");
            case Mode::timeout:
                return m.createErrorReply("org.freedesktop.DBus.Error.NoReply", "timed out");
            case Mode::dismissed:
                return m.createReply(
                    {QVariant::fromValue(Paths()), QVariant::fromValue(Paths{item})});
            default:
                return m.createReply({QVariant::fromValue(Paths()), QVariant::fromValue(Paths())});
            }
        }
        if (member == "Unlock")
            return m.createReply(
                {QVariant::fromValue(Paths()),
                 QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kPrompt)))});
        if (member == "Prompt") {
            // The learner presses Cancel on the desktop's dialog.
            QDBusMessage completed = QDBusMessage::createSignal(
                QString::fromLatin1(kPrompt), "org.freedesktop.Secret.Prompt", "Completed");
            completed << true << QVariant::fromValue(QDBusVariant(QVariant::fromValue(Paths())));
            QTimer::singleShot(20, [bus, completed]() mutable { bus.send(completed); });
            return m.createReply();
        }
        return m.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", member);
    }
};

QProcess *bus = nullptr;
ScriptedSecrets *secrets = nullptr;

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
    secrets->use(ScriptedSecrets::Mode::silent);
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
    secrets->use(ScriptedSecrets::Mode::silent);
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

// A keyring that does not open (its unlock dismissed, a lookup that fails or times out) keeps the
// learner's account for later: the note stays, the window says so and offers to ask at once, the
// learner is greeted by the account's name, and the next start asks again. Only a lookup that
// finds no item in an open keyring ends the account.
TEST(KeyringWait, AKeyringThatDoesNotOpenIsNotNowAndOnlyNoItemEndsTheAccount) {
    if (!secrets)
        GTEST_SKIP() << "no dbus-daemon for a private session bus";
    using Mode = ScriptedSecrets::Mode;
    using Stored = app::AppCoordinator::StoredSession;
    const QString noteKey = "qw.keyringHoldsSession.org.quenwick.Grove.session";
    struct Case {
        const char *name;
        Mode mode;
        bool notNow;
    } cases[] = {
        {"unlock dismissed", Mode::dismissed, true},
        {"lookup failed", Mode::error, true},
        {"lookup timed out", Mode::timeout, true},
        {"no item in an open keyring", Mode::notFound, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        secrets->use(c.mode);
        {
            QSettings defaults(QSettings::IniFormat, QSettings::UserScope, "Quenwick", "Quenwick");
            defaults.setValue(noteKey, true);
            defaults.setValue("qw.keyringSessionName.org.quenwick.Grove.session", "lan");
        }
        Stored settled = Stored::asking;
        bool noticeShown = false, askedAgain = false;
        QString chipStatus, greeting;
        const int code = runProgram([&](program::Program &p) {
            app::AppCoordinator &app = *p.context().app;
            EXPECT_TRUE(testsupport::waitUntil([&] { return app.loaded(); }));
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return app.storedSession() != Stored::asking; }, 20000));
            settled = app.storedSession();
            auto *notice = p.mainWindow()->findChild<shell::AccountNotice *>("AccountNotice");
            noticeShown = notice->isVisible();
            chipStatus = shell::AccountChipModel::of(app).status;
            greeting = QString::fromStdString(app.displayName());
            if (noticeShown) {
                // "Ask now" asks the keyring again, which again does not open.
                const int before = secrets->lookups;
                notice->askButton()->click();
                askedAgain = testsupport::waitUntil([&] { return secrets->lookups > before; });
                EXPECT_TRUE(testsupport::waitUntil(
                    [&] { return app.storedSession() == Stored::notOpened; }));
            }
            EXPECT_FALSE(app.account().has_value());
            EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
        });
        EXPECT_EQ(code, 0);
        QSettings defaults(QSettings::IniFormat, QSettings::UserScope, "Quenwick", "Quenwick");
        EXPECT_EQ(defaults.value(noteKey).toBool(), c.notNow);
        EXPECT_EQ(settled, c.notNow ? Stored::notOpened : Stored::settled);
        EXPECT_EQ(noticeShown, c.notNow);
        EXPECT_EQ(askedAgain, c.notNow);
        if (c.notNow) {
            EXPECT_EQ(chipStatus, QString::fromUtf8("Chưa mở được tài khoản"));
            EXPECT_EQ(greeting, "lan");
        } else {
            EXPECT_EQ(chipStatus, QString::fromUtf8("Khách · đăng nhập"));
            EXPECT_NE(greeting, "lan");
        }
    }

    // The next start asks again for the session a dismissed unlock kept.
    secrets->use(Mode::dismissed);
    {
        QSettings defaults(QSettings::IniFormat, QSettings::UserScope, "Quenwick", "Quenwick");
        defaults.setValue(noteKey, true);
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const int before = secrets->lookups;
        const int code = runProgram([&](program::Program &p) {
            app::AppCoordinator &app = *p.context().app;
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return app.storedSession() == Stored::notOpened; }, 20000));
            EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
        });
        EXPECT_EQ(code, 0);
        EXPECT_GT(secrets->lookups, before);
    }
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
    ScriptedSecrets silent;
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

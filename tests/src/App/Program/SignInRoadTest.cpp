// The program's sign-in sheet, started through `program::run` in a temporary home whose settings
// name a local sign-in service under "accountURL": the sheet runs on the kit's own store, and
// asking for an e-mail code reaches that service. A new learner's launch asks it nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "Coordinator/AppCoordinator.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthBottomPopupContent.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "Program/Program.h"
#include "Shell/MainWindow.h"
#include "Shell/QuitGuard.h"
#include "Shell/RootView.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

namespace {

// Points at the folder on main's stack, which outlives every test because main returns only after
// RUN_ALL_TESTS.
QTemporaryDir *home = nullptr;

// Runs the program; `whileRunning` is called once its first page is painted.
int runProgram(const std::function<void(program::Program &)> &whileRunning) {
    // argv needs writable characters and a closing null; this array owns them and must live until
    // `program::run` returns.
    QByteArray name("quenwick");
    char *argv[] = {name.data(), nullptr};
    int argc = 1;
    QTimer poll;
    poll.setInterval(10);
    // `program::run` blocks and makes the Program itself, so the test can reach it only from a
    // timer that is started beforehand and fires inside the program's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        program::Program *p = program::Program::current();
        if (!p)
            return;
        // Stopped before the callback is arranged, so that it is arranged once.
        poll.stop();
        const QWindow *window = p->mainWindow()->windowHandle();
        if (window && window->isExposed()) {
            // An exposed window may have sent its first paint already, and waiting for that signal
            // could then last forever. The callback runs on the next turn of the loop instead.
            QTimer::singleShot(0, p, [p, &whileRunning] { whileRunning(*p); });
            return;
        }
        // Not exposed yet: the signal is still to come, and the single-shot connection keeps a
        // repeat from running the callback twice.
        QObject::connect(
            p, &program::Program::firstPaint, p, [p, &whileRunning] { whileRunning(*p); },
            Qt::SingleShotConnection);
    });
    poll.start();
    return program::run(argc, argv);
}

TEST(SignInRoad, TheProgramsSheetTalksToTheConfiguredService) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::AuthServer auth(server);
    {
        // The inner scope matters: QSettings writes its file at the latest when destroyed, so the
        // address is on disk before the program starts and reads it.
        QSettings defaults(
            QDir(home->path()).filePath(QStringLiteral(".config/Quenwick/Quenwick.ini")),
            QSettings::IniFormat);
        defaults.setValue("accountURL", auth.base().toString());
    }
    const int code = runProgram([&](program::Program &p) {
        auto &store = hqxauthkit::HQXAuthStore::shared();
        EXPECT_EQ(p.context().authStore, &store);
        ASSERT_NE(store.configuration(), nullptr);
        EXPECT_EQ(store.configuration()->baseURL(), auth.base());
        // Gives a request sent at launch the time to arrive, so that the empty list below means
        // something.
        testsupport::settle();
        EXPECT_TRUE(server.requests().empty()); // signed out and not onboarded: nothing asked

        p.context().app->setShowAuth(true);
        hqxauthkit::AuthBottomPopup *sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Looked up again on each try, as the sheet appears only after the event loop has run;
            // the cast gives null for a sheet of another type.
            sheet = qobject_cast<hqxauthkit::AuthBottomPopup *>(p.mainWindow()->root()->sheet());
            return sheet && sheet->isVisible();
        }));
        auto &content = *sheet->content();
        content.part<QAbstractButton>(QStringLiteral("emailButton"))->click();
        content.part<QLineEdit>(QStringLiteral("emailField"))->setText("lan@vi.du");
        content.part<QAbstractButton>(QStringLiteral("primaryButton"))->click();
        // Waits for both the request and its end: the server may have counted the call while the
        // store is still busy with the answer.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return server.count("/api/auth/email-otp/send-verification-otp") == 1 &&
                   !store.isBusy();
        }));
        // Closing the sheet itself must also clear the coordinator's flag, which was set from the
        // other side above.
        sheet->reject();
        EXPECT_FALSE(p.context().app->showAuth());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

} // namespace

// The environment is set before QApplication exists, because Qt picks its platform plugin when
// that is built and the program later derives its folders from these variables. The offscreen
// platform lets the windows open without a display.
int main(int argc, char **argv) {
    QTemporaryDir dir;
    home = &dir;
    const QString h = dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qunsetenv("XCTestConfigurationFilePath");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The program's sign-in sheet, started through `program::run` in a temporary home whose settings
// name a local sign-in service under "accountURL": the sheet runs on the kit's own store, and
// asking for an e-mail code reaches that service. A new learner's launch asks it nothing. A
// signed-in learner deletes the account from the account page on the local account service.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Account/AccountPanel.h"
#include "Features/Account/DeleteSheet.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthBottomPopupContent.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "Program/Program.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"
#include "support/AccountServer.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

namespace {

using roadtest::home;
using roadtest::runProgram;

TEST(SignInRoad, TheProgramsSheetTalksToTheConfiguredService) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::AuthServer auth(server);
    {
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
        testsupport::settle();
        EXPECT_TRUE(server.requests().empty()); // signed out and not onboarded: nothing asked

        p.context().app->setShowAuth(true);
        hqxauthkit::AuthBottomPopup *sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            sheet = qobject_cast<hqxauthkit::AuthBottomPopup *>(p.mainWindow()->root()->sheet());
            return sheet && sheet->isVisible();
        }));
        auto &content = *sheet->content();
        content.part<QAbstractButton>(QStringLiteral("emailButton"))->click();
        content.part<QLineEdit>(QStringLiteral("emailField"))->setText("lan@vi.du");
        content.part<QAbstractButton>(QStringLiteral("primaryButton"))->click();
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return server.count("/api/auth/email-otp/send-verification-otp") == 1 &&
                   !store.isBusy();
        }));
        sheet->reject();
        EXPECT_FALSE(p.context().app->showAuth());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

// The program's sheet by the keyboard alone: Tab reaches its close button, Space closes it, and
// while it is up Ctrl+Q quits the program.
TEST(SignInRoad, TheSheetIsLeftByTheKeyboardAndCtrlQQuitsOverIt) {
    bool quitting = false;
    const int code = runProgram([&](program::Program &p) {
        const auto sheetUp = [&] {
            p.context().app->setShowAuth(true);
            hqxauthkit::AuthBottomPopup *sheet = nullptr;
            EXPECT_TRUE(testsupport::waitUntil([&] {
                sheet =
                    qobject_cast<hqxauthkit::AuthBottomPopup *>(p.mainWindow()->root()->sheet());
                return sheet && sheet->isVisible() && QApplication::focusWidget() &&
                       sheet->isAncestorOf(QApplication::focusWidget());
            }));
            return sheet;
        };
        auto *sheet = sheetUp();
        ASSERT_NE(sheet, nullptr);
        QWidget *close = sheet->content()->part(QStringLiteral("closeButton"));
        for (int stop = 0; stop < 20 && QApplication::focusWidget() != close; ++stop)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Space);
        EXPECT_FALSE(p.context().app->showAuth());

        sheet = sheetUp();
        ASSERT_NE(sheet, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        quitting = p.quitGuard().quitting();
        if (!quitting)
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(quitting);
}

// "Xoá tài khoản…" on the account page opens the delete sheet over the main window; Escape
// closes it, and with the password it deletes the account on the service and signs out.
TEST(SignInRoad, TheAccountPageOpensTheDeleteSheet) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::AccountServer account(server);
    {
        QSettings defaults(
            QDir(home->path()).filePath(QStringLiteral(".config/Quenwick/Quenwick.ini")),
            QSettings::IniFormat);
        defaults.setValue("accountServiceURL", account.base().toString());
    }
    const QString email = QStringLiteral("lan@vi.du");
    const int code = runProgram([&](program::Program &p) {
        // The checks stop at the first that fails; the program quits all the same.
        [&] {
            app::AppCoordinator &app = *p.context().app;
            const QString token = account.addUser(email, QStringLiteral("mat-khau-1"));
            app.signIn({token, {account.userByEmail(email)->id, email}});
            app.setScreen(app::Screen::main());
            app.setSection(app::Pane{app::Pane::Kind::account});
            account::AccountPanel *panel = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] {
                auto *main = qobject_cast<shell::MainView *>(p.mainWindow()->root()->page());
                panel = main && main->pane() ? main->pane()->findChild<account::AccountPanel *>()
                                             : nullptr;
                return panel && panel->deleteButton()->isVisible();
            }));
            const auto sheetUp = [&] {
                features::account::DeleteSheet *sheet = nullptr;
                EXPECT_TRUE(testsupport::waitUntil([&] {
                    sheet = qobject_cast<features::account::DeleteSheet *>(
                        p.mainWindow()->root()->sheet());
                    return sheet && sheet->isVisible();
                })) << "the delete sheet did not open";
                return sheet;
            };

            // By keyboard: Space on the focused button opens it, Escape closes it.
            panel->deleteButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(panel->deleteButton(), Qt::Key_Space);
            features::account::DeleteSheet *sheet = sheetUp();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->parentWidget()->window(), p.mainWindow());
            EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !p.mainWindow()->root()->sheet(); }));
            EXPECT_FALSE(app.showDeleteAccount());
            EXPECT_TRUE(app.account());

            // Again, and through with the password.
            panel->deleteButton()->click();
            sheet = sheetUp();
            ASSERT_NE(sheet, nullptr);
            sheet->part<QLineEdit>(QStringLiteral("password"))
                ->setText(QStringLiteral("mat-khau-1"));
            sheet->part<QAbstractButton>(QStringLiteral("delete"))->click();
            EXPECT_TRUE(testsupport::waitUntil([&] {
                return account.deleted(email) && !app.account() && !p.mainWindow()->root()->sheet();
            }));
            EXPECT_EQ(app.accountNote(), "Đã xoá tài khoản.");
            EXPECT_FALSE(app.showDeleteAccount());
            EXPECT_TRUE(
                testsupport::waitUntil([&] { return !panel->deleteButton()->isVisible(); }));
        }();
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

} // namespace

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "Features/Account/AuthSheet.h"
#include "Features/Account/LockSheet.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SignInPresentation.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

using app::AuthPage;
using hqxauthkit::HQXAuthFlowStep;
using testsupport::waitUntil;

struct SignInPresentationTest : shelltest::ShellFixture {
    template <class Sheet> Sheet *sheetOf(shell::MainWindow &window) {
        Sheet *found = nullptr;
        waitUntil([&] {
            found = qobject_cast<Sheet *>(window.root()->sheet());
            return found && found->isVisible();
        });
        return found;
    }
};

TEST(SignInPresentation, EachPageOpensOnItsFirstStep) {
    using Kind = HQXAuthFlowStep::Kind;
    const std::pair<AuthPage, Kind> cases[] = {
        {AuthPage::signIn, Kind::methods},
        {AuthPage::register_, Kind::methods},
        {AuthPage::forgot, Kind::forgotPassword},
        {AuthPage::code, Kind::resetPassword},
    };
    for (const auto &[page, kind] : cases) {
        SCOPED_TRACE(int(page));
        EXPECT_EQ(shell::firstStep(page).kind, kind);
    }
}

TEST_F(SignInPresentationTest, TheRootFollowsShowAuthAndLockedUnit) {
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();

    // The kit's sheet, for a guest: no link; closing clears the flag.
    app->setAuthPage(AuthPage::forgot);
    app->setShowAuth(true);
    auto *kit = sheetOf<hqxauthkit::AuthBottomPopup>(window);
    ASSERT_NE(kit, nullptr);
    // It keeps the host's input away itself, so that a click on the host reaches its backdrop.
    EXPECT_EQ(kit->windowModality(), Qt::NonModal);
    EXPECT_EQ(kit->content()->controller().kind(), HQXAuthFlowStep::Kind::forgotPassword);
    EXPECT_FALSE(kit->content()->controller().linking());
    ASSERT_NE(kit->backdrop(), nullptr);
    kit->reject();
    EXPECT_FALSE(app->showAuth());

    // The account sheet for the change page of a signed-in learner.
    app->signIn({"tok", {"u1", "lan@vi.du"}});
    app->setAuthPage(AuthPage::change);
    app->setShowAuth(true);
    auto *account = sheetOf<features::account::AuthSheet>(window);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->page(), AuthPage::change);
    account->reject();
    EXPECT_FALSE(app->showAuth());

    // Signed in, the kit's sheet links to the account.
    app->setAuthPage(AuthPage::signIn);
    app->setShowAuth(true);
    kit = sheetOf<hqxauthkit::AuthBottomPopup>(window);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->content()->controller().linkToken(), QString("tok"));
    kit->reject();

    // The locked-unit sheet; going away clears the unit.
    app->setLockedUnit("vocab-2");
    auto *lock = sheetOf<features::account::LockSheet>(window);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->unit(), "vocab-2");
    lock->reject();
    EXPECT_EQ(app->lockedUnit(), std::nullopt);
    EXPECT_FALSE(app->showAuth());
}

// Ctrl+Q quits while a sheet of the sign-in is up, as it does over the main window: the kit's
// sheet on its pages, the notice that stands in for it without a Secret Service, and the account
// sheet.
TEST_F(SignInPresentationTest, CtrlQQuitsWhileTheSheetIsUp) {
    enum class Sheet { methods, reset, notice, account };
    for (const Sheet sheet : {Sheet::methods, Sheet::reset, Sheet::notice, Sheet::account}) {
        SCOPED_TRACE(int(sheet));
        secrets.setPresent(sheet != Sheet::notice);
        shell::QuitGuard guard(app);
        shell::MainWindow window(context, guard);
        window.show();
        if (sheet == Sheet::account)
            app->signIn({"tok", {"u1", "lan@vi.du"}});
        app->setAuthPage(sheet == Sheet::reset     ? AuthPage::code
                         : sheet == Sheet::account ? AuthPage::change
                                                   : AuthPage::signIn);
        app->setShowAuth(true);
        QDialog *shown = sheetOf<QDialog>(window);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName() == QLatin1String("SecretServiceNotice"),
                  sheet == Sheet::notice);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : shown;
        ASSERT_EQ(at->window(), shown);
        QTest::keyClick(at, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(guard.quitting());
        app->setShowAuth(false);
    }
}

} // namespace

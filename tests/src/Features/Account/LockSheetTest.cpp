/*
 * Checks that the locked-unit sheet closes first and asks for sign-in afterwards. Register and
 * sign in end the dialog at once, and the coordinator is told which page to show when 300 has
 * passed on the fixture's timers, even if the sheet has been destroyed by then. Leaving with the
 * later button or Escape asks for nothing.
 */
#include "Features/Account/LockSheet.h"

#include <QLabel>
#include <QPushButton>

#include "AccountFixture.h"
#include "DesignSystem/BigButton.h"

namespace features::account {
namespace {

struct LockSheetTest : accounttest::AccountFixture {
    std::unique_ptr<LockSheet> sheet;
    int closed = 0;

    LockSheet &open() {
        // No unit has this id, so the heading quotes the id itself in place of a title.
        sheet = std::make_unique<LockSheet>(*app, "no-such-unit", timers.scheduler());
        QObject::connect(sheet.get(), &QDialog::finished, [this] { ++closed; });
        sheet->show();
        return *sheet;
    }
};

TEST_F(LockSheetTest, AccountButtonsCloseThenAskForSignInAfterADelay) {
    struct Case {
        const char *name;
        std::function<void(LockSheet &)> press;
        app::AuthPage page;
    };
    const Case cases[] = {
        {"Return presses register", [](LockSheet &s) { QTest::keyClick(&s, Qt::Key_Return); },
         app::AuthPage::register_},
        {"register", [](LockSheet &s) { s.registerButton()->click(); }, app::AuthPage::register_},
        {"sign in", [](LockSheet &s) { s.signInButton()->click(); }, app::AuthPage::signIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->setShowAuth(false);
        // None of the cases asks for the change page, so the page found at the end must come from
        // the press. The earlier case also left the sign-in request on, hence the reset above.
        app->setAuthPage(app::AuthPage::change);
        closed = 0;
        open();
        EXPECT_EQ(sheet->heading()->text(), "\u201Cno-such-unit\u201D cần tài khoản miễn phí");
        c.press(*sheet);
        EXPECT_EQ(closed, 1);
        sheet.reset(); // the sheet is gone; the request still comes
        // One step before the delay ends nothing may show; the next step, at 300, brings the
        // request.
        timers.advance(299);
        EXPECT_FALSE(app->showAuth());
        timers.advance(1);
        EXPECT_EQ(app->authPage(), c.page);
        EXPECT_TRUE(app->showAuth());
    }
}

TEST_F(LockSheetTest, LaterAndEscapeOnlyClose) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Để sau");
        closed = 0;
        open();
        if (escape)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else
            sheet->findChild<QPushButton *>(QStringLiteral("later"))->click();
        EXPECT_EQ(closed, 1);
        // Well past the delay of 300, so a request that had been scheduled would have arrived by
        // now.
        timers.advance(1000);
        EXPECT_FALSE(app->showAuth());
        EXPECT_EQ(app->authPage(), app::AuthPage::signIn);
    }
}

} // namespace
} // namespace features::account

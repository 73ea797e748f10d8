/*
 * Drives the sign-in sheet as a user would, by typing into its named parts and pressing buttons,
 * and checks what reaches the coordinator, the kit's store and the two test servers. A test first
 * puts its users or e-mail codes on a server, then opens the sheet on one page. Replies come
 * through the event loop, so the tests wait until the sheet is no longer busy, has changed page or
 * has finished before they look at the result. The resend countdown is stepped through the
 * fixture's timers instead of being waited for.
 */
#include "Features/Account/AuthSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AccountFixture.h"

namespace features::account {
namespace {

using testsupport::waitUntil;

struct AuthSheetTest : accounttest::AccountFixture {
    std::unique_ptr<AuthSheet> sheet;
    int closed = 0;

    // Opening again destroys the earlier sheet. `closed` is not reset here, so it counts over the
    // whole test.
    AuthSheet &open(AuthPage page) {
        sheet = std::make_unique<AuthSheet>(*app, *store, page, clock(), timers.scheduler());
        QObject::connect(sheet.get(), &QDialog::finished, [this] { ++closed; });
        sheet->show();
        return *sheet;
    }
    QPushButton *button(const char *name) {
        return sheet->part<QPushButton>(QString::fromLatin1(name));
    }
    // No error reads as an empty string, so a comparison with the expected text fails cleanly
    // instead of reading an empty optional.
    QString errorText() { return sheet->error().value_or(QString()); }
};

TEST_F(AuthSheetTest, SignInThroughTheAccountServiceHandsTheSessionToTheCoordinator) {
    account->addUser("lan@vi.du", "mat-khau-1");
    app->setShowAuth(true);
    open(AuthPage::signIn);
    type(sheet->part(QStringLiteral("email")), "  Lan@Vi.Du ");
    type(sheet->part(QStringLiteral("password")), "sai");
    button("primary")->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(errorText(), "Email hoặc mật khẩu không đúng.");
    // A refusal leaves the sheet open with its e-mail still typed, so the second attempt changes
    // the password alone.
    EXPECT_EQ(closed, 0);

    type(sheet->part(QStringLiteral("password")), "mat-khau-1");
    QTest::keyClick(sheet.get(), Qt::Key_Return); // the primary button is the default
    // Read straight after the key press, before any wait: the sheet must be busy at once, or the
    // Escape and the second Return below would get through.
    EXPECT_TRUE(sheet->busy());
    QTest::keyClick(sheet.get(), Qt::Key_Escape); // ignored while busy
    QTest::keyClick(sheet.get(), Qt::Key_Return); // no second submission
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    ASSERT_TRUE(app->account().has_value());
    EXPECT_EQ(app->account()->user.email, "lan@vi.du");
    EXPECT_FALSE(app->showAuth());
    // One login for the wrong password and one for the right one. A third would mean that the
    // Return pressed while busy was sent too.
    int logins = 0;
    for (const auto &r : accountServer.requests())
        logins += r.path.endsWith("v1/auth/login");
    EXPECT_EQ(logins, 2);
}

TEST_F(AuthSheetTest, ForgotThenCodeThroughTheKitStore) {
    auth->addAccount("lan@vi.du", QString("cu-12345"));
    auth->setEmailCode("lan@vi.du", "246810");
    open(AuthPage::forgot);
    type(sheet->part(QStringLiteral("email")), " LAN@vi.du");
    button("primary")->click();
    // The page changes once the send has been answered, so the request log is complete from here
    // on.
    ASSERT_TRUE(waitUntil([&] { return sheet->page() == AuthPage::code; }));
    EXPECT_EQ(auth->requests().last(), "POST api/auth/email-otp/send-verification-otp");
    EXPECT_EQ(auth->lastSent("api/auth/email-otp/send-verification-otp", "email"), "lan@vi.du");
    EXPECT_EQ(auth->lastSent("api/auth/email-otp/send-verification-otp", "type"),
              "forget-password");
    EXPECT_EQ(sheet->info(), QString("Đã gửi mã. Thư có thể tới sau 1–2 phút."));
    // The address is locked on the code page, so it cannot drift from the one the code was sent
    // to.
    EXPECT_FALSE(sheet->part(QStringLiteral("email"))->isEnabled());
    EXPECT_FALSE(button("resend")->isEnabled());
    // Resend opens after 60,000 on the test timers; the two steps check both sides of that limit,
    // 59,000 and 60,000.
    timers.advance(59'000);
    EXPECT_FALSE(button("resend")->isEnabled());
    timers.advance(1'000);
    EXPECT_TRUE(button("resend")->isEnabled());

    // Everything but digits is dropped: 1, 3, 5, 7 and 9 remain, which is one short of the six the
    // sheet asks for.
    type(sheet->part(QStringLiteral("code")), "1 3 5-7 9a");
    EXPECT_EQ(sheet->part<QLineEdit>(QStringLiteral("code"))->text(), "13579");
    type(sheet->part(QStringLiteral("password")), "moi-12345");
    button("primary")->click();
    EXPECT_EQ(errorText(), "Nhập đủ 6 số của mã.");
    // The short code is turned down by the sheet itself, so the error is there without a wait and
    // nothing is under way.
    EXPECT_FALSE(sheet->busy());

    // Six digits pass the sheet's own check, so this code goes to the server, which holds 246810
    // and refuses it. The page stays, ready for another try.
    type(sheet->part(QStringLiteral("code")), "111111");
    button("primary")->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(errorText(), "Mã không đúng hoặc đã hết hạn.");
    EXPECT_EQ(sheet->page(), AuthPage::code);

    type(sheet->part(QStringLiteral("code")), "246810");
    button("primary")->click();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    ASSERT_TRUE(app->account().has_value());
    EXPECT_EQ(app->account()->user.email, "lan@vi.du");
    EXPECT_EQ(app->accountNote(), std::optional<std::string>("Đã đổi mật khẩu."));
    // The kit's methods summary is loaded for the new session.
    ASSERT_TRUE(waitUntil([&] { return store->methodsSummary().has_value(); }));
    EXPECT_TRUE(auth->requests().contains("GET api/auth/list-accounts"));
    EXPECT_TRUE(store->methodsSummary()->hasPassword);
    EXPECT_EQ(auth->accountByEmail("lan@vi.du")->password, QString("moi-12345"));
}

TEST_F(AuthSheetTest, ChangePageSendsItsCodeWhenShown) {
    signedIn("lan@vi.du", QString("cu-12345"));
    auth->setEmailCode("lan@vi.du", "135790");
    open(AuthPage::change);
    // Nothing has been pressed yet: the info line appears because showing the page sends the code
    // by itself.
    ASSERT_TRUE(waitUntil([&] { return sheet->info().has_value(); }));
    EXPECT_EQ(auth->requests().first(), "POST api/auth/email-otp/send-verification-otp");
    EXPECT_EQ(auth->lastSent("api/auth/email-otp/send-verification-otp", "type"),
              "forget-password");
    EXPECT_EQ(sheet->part<QLabel>(QStringLiteral("emailValue"))->text(), "lan@vi.du");
    EXPECT_FALSE(button("resend")->isEnabled());
    type(sheet->part(QStringLiteral("code")), "135790");
    type(sheet->part(QStringLiteral("password")), "moi-12345");
    button("primary")->click();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(app->accountNote(), std::optional<std::string>("Đã đổi mật khẩu."));

    // A link on the code page returns to forgot with both lines cleared.
    open(AuthPage::code);
    // This is a second sheet, and the note and `closed` of the first one are still set; the checks
    // below look at the new sheet alone.
    button("link0")->click();
    EXPECT_EQ(sheet->page(), AuthPage::forgot);
    EXPECT_FALSE(sheet->error() || sheet->info());
    EXPECT_TRUE(sheet->part(QStringLiteral("email"))->isEnabled());
}

TEST_F(AuthSheetTest, RegisterChecksConsentAndFailuresSayWhy) {
    account->addUser("lan@vi.du", "mat-khau-1");
    open(AuthPage::register_);
    type(sheet->part(QStringLiteral("email")), "lan@vi.du");
    type(sheet->part(QStringLiteral("password")), "mat-khau-2");
    button("primary")->click();
    // The consent check comes before any request, so its error can be read at once. The taken
    // address is reported after consent is given and the server has answered.
    EXPECT_EQ(errorText(), "Cần đồng ý để tạo tài khoản.");
    sheet->part<QAbstractButton>(QStringLiteral("consent"))->click();
    button("primary")->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(errorText(), "Email này đã có tài khoản. Hãy đăng nhập.");
    EXPECT_FALSE(app->account().has_value());
}

} // namespace
} // namespace features::account

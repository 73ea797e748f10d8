/*
 * Checks which proof the deletion sheet asks for and what is left once it is done. The choice of
 * proof is tested on the plain model, built from the coordinator and the store; the sheet itself
 * is then driven through a deletion by password, one by e-mailed code, and one whose session ended
 * while the sheet was open. A nickname saved beforehand stands for local progress: it must vanish
 * after a successful deletion with the wipe ticked and survive in the other cases.
 */
#include "Features/Account/DeleteSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AccountFixture.h"

namespace features::account {
namespace {

using testsupport::waitUntil;

struct DeleteSheetTest : accounttest::AccountFixture {
    std::unique_ptr<DeleteSheet> sheet;
    int closed = 0;

    DeleteSheet &open() {
        sheet = std::make_unique<DeleteSheet>(*app, *store);
        QObject::connect(sheet.get(), &QDialog::finished, [this] { ++closed; });
        sheet->show();
        return *sheet;
    }
    QPushButton *button(const char *name) {
        return sheet->part<QPushButton>(QString::fromLatin1(name));
    }
    // isVisibleTo asks whether the part would show along with the sheet, so the answer does not
    // depend on the window really being on screen.
    bool shown(const char *name) {
        return sheet->part(QString::fromLatin1(name))->isVisibleTo(sheet.get());
    }
    // Loads the kit's methods summary of the sign-in service's account of `token`.
    void loadSummary(const QString &token) {
        // Blocks until the store has its answer. The assertion below leaves this helper alone, not
        // the calling test.
        testsupport::await(store->refreshMethods(token));
        ASSERT_TRUE(store->methodsSummary().has_value());
    }
    // Leaves a mark in the saved progress; a wipe turns the nickname back into nullopt.
    void learned() {
        app->update([](apptypes::SaveData &s) { s.progress.nickname = "Lan"; });
    }
};

TEST_F(DeleteSheetTest, ProofFollowsTheAccount) {
    struct Case {
        const char *name;
        QString email;
        std::optional<bool> hasPassword; // none: the summary is not loaded
        DeleteProof proof;
    };
    // The address decides between the two accounts without a password: on the placeholder domain
    // there is no mailbox to send a code to, so no proof is asked, while a real address gets a
    // code.
    const QString passkeyEmail = "temp-1@" + testsupport::AuthServer::placeholderDomain;
    const Case cases[] = {
        {"password account", "lan@vi.du", true, DeleteProof::password},
        {"no password, real e-mail", "lan@vi.du", false, DeleteProof::code},
        {"passkey-only", passkeyEmail, false, DeleteProof::none},
        {"not loaded, normal account", "lan@vi.du", std::nullopt, DeleteProof::password},
        {"not loaded, passkey account", passkeyEmail, std::nullopt, DeleteProof::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->signIn({"tok", {"u1", c.email}});
        // A fresh store for each case, as a summary loaded by an earlier case would spoil the two
        // that expect none.
        newStore();
        // Tests whether the case has an answer, not what it is: `false` also loads a summary, of
        // an account made without a password.
        if (c.hasPassword) {
            const QString id = auth->addAccount(
                c.email, *c.hasPassword ? std::optional<QString>("mat-khau-1") : std::nullopt);
            loadSummary(auth->signIn(id));
            EXPECT_EQ(store->methodsSummary()->hasPassword, *c.hasPassword);
        }
        const DeleteSheetModel m = DeleteSheetModel::of(*app, *store);
        EXPECT_EQ(m.proof, c.proof);
        // With both fields empty, deletion is open just to the account that needs no proof.
        EXPECT_EQ(m.canDelete(false, "", ""), c.proof == DeleteProof::none);
        // Any password text will do, but five digits are one short of a code, so the code account
        // is the one held back.
        EXPECT_EQ(m.canDelete(false, "x", "12345"), c.proof != DeleteProof::code);
        // Six digits satisfy the code account and the one without proof; the password account
        // still lacks its password.
        EXPECT_EQ(m.canDelete(false, "", "123456"), c.proof != DeleteProof::password);
        // With the first argument true, complete input does not help either.
        EXPECT_FALSE(m.canDelete(true, "x", "123456"));
    }
    // The coordinator and store are still those of the last case, a passkey account with no
    // summary, so the sheet must show neither field and allow deletion at once.
    open();
    EXPECT_TRUE(sheet->part<QLabel>(QStringLiteral("warning"))
                    ->text()
                    .contains("Tài khoản Passkey (ẩn danh)"));
    EXPECT_FALSE(shown("password"));
    EXPECT_FALSE(shown("code"));
    EXPECT_TRUE(button("delete")->isEnabled());
    // Both flags matter: an autoDefault button in a QDialog can also be pressed by Return.
    EXPECT_FALSE(button("delete")->isDefault() || button("delete")->autoDefault());
}

TEST_F(DeleteSheetTest, PasswordDeletionWithTheWipeEndsOnTheWelcomeScreen) {
    const QString token = account->addUser("lan@vi.du", "mat-khau-1");
    // The session carries the token and id the server gave this user, so the deletion finds a real
    // account there.
    app->signIn({token, {account->userByEmail("lan@vi.du")->id, "lan@vi.du"}});
    // Starting on the main screen makes the welcome screen at the end a visible effect of the
    // deletion.
    app->setScreen(app::Screen::main());
    learned();
    open();
    EXPECT_EQ(sheet->part<QLabel>(QStringLiteral("warning"))->text(),
              "Xoá vĩnh viễn tài khoản lan@vi.du, tiến độ trên mây và điểm thi đấu. Không hoàn "
              "tác được.");
    EXPECT_FALSE(button("delete")->isEnabled());

    // A refusal wipes nothing and keeps the account.
    account->answerNext("v1/account",
                        {403, R"({"error":"invalid_credentials"})", "application/json", {}});
    // The prepared 403 is used up by this attempt; the retry further down gets the server's own
    // judgement.
    type(sheet->part(QStringLiteral("password")), "sai");
    // Ticked before the attempt that fails, to show that the tick alone wipes nothing. It stays
    // ticked for the retry, which does wipe.
    sheet->part<QCheckBox>(QStringLiteral("wipe"))->setChecked(true);
    button("delete")->click();
    EXPECT_TRUE(sheet->busy());
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->error(), QString("Sai mật khẩu. Chưa xoá gì."));
    EXPECT_TRUE(app->account().has_value());
    EXPECT_EQ(app->save().progress.nickname, std::optional<std::string>("Lan"));
    EXPECT_EQ(app->accountNote(), std::nullopt);
    EXPECT_EQ(closed, 0);

    QTest::keyClick(sheet.get(), Qt::Key_Return); // never deletes
    // A submission would make the sheet busy within the key press, as the click above did, so no
    // wait is needed to see that none began.
    EXPECT_FALSE(sheet->busy());

    type(sheet->part(QStringLiteral("password")), "mat-khau-1");
    button("delete")->click();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_TRUE(account->deleted("lan@vi.du"));
    EXPECT_FALSE(app->account().has_value());
    EXPECT_EQ(app->save().progress.nickname, std::nullopt);
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_EQ(app->accountNote(), std::optional<std::string>("Đã xoá tài khoản."));
}

TEST_F(DeleteSheetTest, CodeDeletionThroughTheKitKeepsLocalProgressWithoutTheWipe) {
    signedIn("lan@vi.du", std::nullopt);
    // Taken now because the server is asked about the deletion by id at the end.
    const QString id = auth->accountByEmail("lan@vi.du")->id;
    auth->setEmailCode("lan@vi.du", "112233");
    // The summary tells the sheet that there is no password. Without it, this normal address would
    // be asked for one, as the table in the first test shows.
    loadSummary(app->account()->token);
    learned();
    open();
    EXPECT_TRUE(shown("code"));
    EXPECT_EQ(button("sendCode")->text(), "Gửi mã xác nhận");
    auth->answer("v1/auth/delete/send", {500, "{}", "application/json", {}});
    button("sendCode")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->codeSent(); }));
    EXPECT_EQ(button("sendCode")->text(), "Gửi lại mã"); // even after a failed send
    // Blanks and the letter are dropped, which leaves the six digits 112233, a full code.
    type(sheet->part(QStringLiteral("code")), "11 22 3x3");
    EXPECT_EQ(sheet->part<QLineEdit>(QStringLiteral("code"))->text(), "112233");
    button("delete")->click();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(auth->requests().last(), "DELETE v1/account");
    EXPECT_EQ(auth->lastSent("v1/account", "code"), "112233");
    EXPECT_EQ(auth->lastSent("v1/account", "password"), QString());
    EXPECT_TRUE(auth->deleted(id));
    EXPECT_FALSE(app->account().has_value());
    // The wipe box was never ticked, so the account is gone but the progress on this machine
    // stays.
    EXPECT_EQ(app->save().progress.nickname, std::optional<std::string>("Lan"));
    EXPECT_EQ(app->accountNote(), std::optional<std::string>("Đã xoá tài khoản."));
}

TEST_F(DeleteSheetTest, ASessionThatEndedMeanwhileDeletesAndWipesNothing) {
    app->signIn({"tok", {"u1", "lan@vi.du"}});
    learned();
    open();
    type(sheet->part(QStringLiteral("password")), "mat-khau-1");
    sheet->part<QCheckBox>(QStringLiteral("wipe"))->setChecked(true);
    app->completeAccountDeletion(); // signed out elsewhere
    // The typed password still satisfies the button, so the ended session has to be noticed on the
    // press itself.
    ASSERT_TRUE(button("delete")->isEnabled());
    button("delete")->click();
    // The error is there without a wait: the sheet finds no session and stops before it sends
    // anything or wipes, although the box is ticked.
    EXPECT_EQ(sheet->error(), QString("Phiên đăng nhập đã hết. Hãy đăng nhập lại."));
    EXPECT_EQ(app->save().progress.nickname, std::optional<std::string>("Lan"));
    EXPECT_EQ(app->accountNote(), std::nullopt);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(auth->requests().join(' ').contains("delete"));
}

} // namespace
} // namespace features::account

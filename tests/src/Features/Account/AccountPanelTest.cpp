// The account panel: its view model over plain inputs, and the panel over the real coordinator
// with a local account service (nickname, export, sign-out with and without the reset).
#include "Features/Account/AccountPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Account/AccountPanelSignOut.h"
#include "HQXAuthKit/AuthServiceConstants.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "Platform/SecretStore.h"
#include "support/AccountServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

namespace {

using account::AccountInputs;
using account::AccountPanelModel;
using account::MethodsSummary;
using app::SyncState;
using Middle = AccountPanelModel::Middle;

// Having an email is what makes the inputs signed in; the guest case further down leaves it unset.
// The methods summary, last sync and passkey support stay at their defaults, and tests fill in
// what they need.
AccountInputs signedIn(QString email = "lan@example.com") {
    AccountInputs in;
    in.email = std::move(email);
    in.guestName = "Chuối";
    return in;
}

TEST(AccountPanelModel, TheAccountCardFollowsTheSessionAndItsMethods) {
    // Built from the kit's own constant, because a passkey account is recognized by the domain of
    // its placeholder address.
    const QString passkeyMail = "u1@" + hqxauthkit::kPasskeyPlaceholderDomain;
    struct Case {
        const char *name;
        AccountInputs in;
        QString line;
        Middle middle;
    };
    AccountInputs noPassword = signedIn();
    // The first value says whether the account has a password, the second is the number of
    // passkeys, which the button title below shows as "(1)".
    noPassword.methods = MethodsSummary{false, 0};
    AccountInputs withPassword = signedIn();
    withPassword.methods = MethodsSummary{true, 2};
    // A summary that has not loaded is treated like an account with a password: the change action
    // goes away only once the summary says there is none. The placeholder address decides by
    // itself, so the passkey account gets the link action and the anonymous line although its
    // summary is not loaded either.
    const Case cases[] = {
        {"summary not loaded", signedIn(), "lan@example.com", Middle::change},
        {"no password", noPassword, "lan@example.com", Middle::none},
        {"password", withPassword, "lan@example.com", Middle::change},
        {"passkey account", signedIn(passkeyMail), QString::fromUtf8("Tài khoản Passkey (ẩn danh)"),
         Middle::link},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AccountPanelModel m = AccountPanelModel::of(c.in);
        EXPECT_TRUE(m.signedIn);
        EXPECT_EQ(m.accountLine, c.line);
        EXPECT_EQ(m.middle, c.middle);
        EXPECT_TRUE(m.deleteVisible);
        EXPECT_FALSE(m.passkeyButton); // no platform passkeys here
    }
    AccountInputs passkeys = signedIn(passkeyMail);
    passkeys.methods = MethodsSummary{false, 1};
    passkeys.passkeysAvailable = true;
    const AccountPanelModel m = AccountPanelModel::of(passkeys);
    EXPECT_TRUE(m.passkeyButton);
    EXPECT_EQ(m.passkeyTitle, "Thêm Passkey (1)");
    // Without a summary the count is unknown, so the title falls back to the wording for turning
    // passkeys on instead of showing a number.
    passkeys.methods.reset();
    EXPECT_EQ(AccountPanelModel::of(passkeys).passkeyTitle,
              QString::fromUtf8("Bật đăng nhập nhanh bằng Passkey"));
}

TEST(AccountPanelModel, TheSyncLineAndTheGuestCard) {
    // The same inputs are changed step by step, so later checks still carry the earlier values:
    // lastSync is set when syncing() takes over the line, which shows that a running sync wins
    // over the last time.
    AccountInputs in = signedIn();
    EXPECT_EQ(AccountPanelModel::of(in).syncText, QString::fromUtf8("Chưa đồng bộ lần nào"));
    in.lastSync = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Only the prefix is compared, since a formatted local time would depend on the machine's time
    // zone.
    EXPECT_TRUE(AccountPanelModel::of(in).syncText.startsWith(QString::fromUtf8("Lần cuối ")));
    in.sync = SyncState::syncing();
    EXPECT_EQ(AccountPanelModel::of(in).syncText, QString::fromUtf8("Đang đồng bộ…"));
    EXPECT_FALSE(AccountPanelModel::of(in).syncNowEnabled);
    in.sync = SyncState::failed("Chưa đồng bộ được. App sẽ thử lại sau.");
    EXPECT_EQ(AccountPanelModel::of(in).syncLook, AccountPanelModel::SyncLook::failed);
    in.memoryNotice = "no keyring";
    EXPECT_EQ(AccountPanelModel::of(in).memoryNotice, "no keyring");

    AccountInputs guest;
    guest.guestName = "Chuối";
    // A guest has no account card to carry a sync failure, so the message of an ended session has
    // to come out as guestFailure.
    guest.sync = SyncState::failed("Phiên đăng nhập đã hết. Hãy đăng nhập lại.");
    const AccountPanelModel g = AccountPanelModel::of(guest);
    EXPECT_FALSE(g.signedIn);
    EXPECT_FALSE(g.deleteVisible);
    EXPECT_EQ(g.guestFailure, QString::fromUtf8("Phiên đăng nhập đã hết. Hãy đăng nhập lại."));
    EXPECT_EQ(g.nickHint, QString::fromUtf8("Tối đa 40 ký tự. Khách có tên ngẫu nhiên: Chuối."));
}

// Narrower than QString::trimmed(), which would also drop the line break in the last case.
TEST(AccountPanelModel, NicknamesLoseSpacesAndTabsAtTheEnds) {
    EXPECT_EQ(account::trimmedNickname("   "), "");
    EXPECT_EQ(account::trimmedNickname("\t Lan Anh \t"), "Lan Anh");
    EXPECT_EQ(account::trimmedNickname("Lan\n"), "Lan\n"); // line breaks stay
}

// A server error with a well-formed JSON body. The sign-out tests queue it for v1/progress so that
// the sync before signing out fails.
testsupport::Reply failure() {
    testsupport::Reply r;
    r.status = 500;
    r.body = "{}";
    r.contentType = "application/json";
    return r;
}

// The coordinator is given raw pointers to defaults, network and secrets, so app is declared after
// them and is released first. SetUp stops short of creating it: each test calls open() itself to
// choose between a guest and a signed-in start.
struct AccountPanelTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    testsupport::TestServer server;
    std::unique_ptr<testsupport::AccountServer> service;
    QNetworkAccessManager network;
    platform::MemorySecretStore secrets;
    std::shared_ptr<app::AppCoordinator> app;
    QString token;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        ASSERT_TRUE(server.start());
        service = std::make_unique<testsupport::AccountServer>(server);
        // Kept for both ways of signing in: the ready-made session in open() and a later
        // app->signIn(). Both also look the user up by this email, so the account has to exist
        // first.
        token = service->addUser("lan@example.com", "pw");
    }

    // Creates the coordinator on the fixture's data directory. With signedIn set it starts with a
    // session already in place, with no sign-in request of its own.
    void open(bool signedIn) {
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.api.emplace(service->base(), &network);
        o.tokens.emplace(&secrets, "app.session");
        if (signedIn)
            o.account = app::AccountSession{
                token, {service->userByEmail("lan@example.com")->id, "lan@example.com"}};
        app = app::AppCoordinator::create(o);
        // Gives the tests something to lose and something to keep: the memory entry must go in a
        // reset, while the preferences must survive it.
        app->update([](apptypes::SaveData &s) {
            s.onboarded = true;
            s.progress.nickname = "Lan";
            s.progress.memory["vocab:1"] = {};
            s.prefs.voice = "gb-bf_emma";
        });
    }
};

TEST_F(AccountPanelTest, NicknameSavesTrimmedAndCut) {
    open(false);
    account::AccountPanel panel(app);
    panel.activate();
    EXPECT_EQ(panel.nicknameField()->text(), "Lan");
    // Saving is offered only while the field differs from the stored name: "Lan" equals it, the
    // blanks entered below do not.
    EXPECT_FALSE(panel.saveNicknameButton()->isEnabled());
    // The panel is never shown in this test, so isVisible() would be false for all its children;
    // isVisibleTo() asks whether the button would appear if the panel did.
    EXPECT_FALSE(panel.deleteButton()->isVisibleTo(&panel));
    EXPECT_TRUE(hqxthemekit::ThemeStyle::isDestructive(panel.deleteButton()));
    EXPECT_FALSE(hqxthemekit::ThemeStyle::isDestructive(panel.saveNicknameButton()));
    EXPECT_FALSE(panel.signedInPart()->isVisibleTo(&panel));

    // Blanks are trimmed to nothing, and an empty name clears the nickname instead of storing an
    // empty string.
    panel.nicknameField()->setText("   ");
    EXPECT_TRUE(panel.saveNicknameButton()->isEnabled());
    panel.saveNickname();
    EXPECT_FALSE(app->save().progress.nickname.has_value());
    EXPECT_TRUE(app->save().dirty);

    // 50 characters are cut to the limit of 40 on saving.
    panel.nicknameField()->setText(QString(50, QLatin1Char('x')));
    panel.saveNickname();
    EXPECT_EQ(app->save().progress.nickname, std::string(40, 'x'));
}

// Built before the learner's state is read, as the program builds its start pane: the nickname
// field holds nothing (and takes nothing) until the record is in, then the learner's own name;
// later changes of the name follow it while the learner has not edited it.
TEST_F(AccountPanelTest, TheNicknameFieldHoldsOnlyTheNameFromTheLearnersRecord) {
    open(false);
    app->update([](apptypes::SaveData &s) { s.progress.nickname = "Na 5700"; });
    // The name has to be on disk before the first coordinator is released, because the second one
    // reads it from the same directory.
    ASSERT_TRUE(app->flush());
    app.reset();
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = defaults.get();
    o.tokens.emplace(&secrets, "app.session");
    // With these two options create() returns before the record is in, and it stays out until
    // takeLoaded() is called, which gives the test a steady state in which to check the empty
    // panel.
    o.loadLater = true;
    o.holdLoaded = true;
    app = app::AppCoordinator::create(o);
    ASSERT_FALSE(app->loaded());

    account::AccountPanel panel(app);
    panel.activate();
    QLineEdit *field = panel.nicknameField();
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(panel.saveNicknameButton()->isEnabled());
    EXPECT_EQ(panel.model().nickHint, QString()) << "no made-up guest name either";
    panel.saveNickname(); // Return in the field, or a stray call: nothing to save
    // Saving blank text clears the nickname, as the test above shows, so a save that went through
    // here would replace a name nobody has read yet. A record that is not dirty proves the call
    // did nothing.
    EXPECT_FALSE(app->save().dirty);

    app->takeLoaded();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->loaded(); }));
    EXPECT_EQ(field->text(), "Na 5700");
    EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(panel.saveNicknameButton()->isEnabled());
    // The hint gets its own wait, so the test does not demand that the guest name arrives in the
    // same step as the nickname.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.model().nickHint.isEmpty(); }));
    EXPECT_TRUE(
        panel.model().nickHint.contains(QString::fromStdString(app->save().prefs.guestName)));

    // A name changed elsewhere (a sync, the other account tab) shows; an edit under way stays.
    app->setNickname("Na 6000");
    EXPECT_EQ(field->text(), "Na 6000");
    // The field now differs from the name it followed, which counts as an edit even though code
    // set the text; the next change of the name must therefore leave it alone.
    field->setText(QString::fromUtf8("Bé Na"));
    app->setNickname("Na 7000");
    EXPECT_EQ(field->text(), QString::fromUtf8("Bé Na"));
    EXPECT_TRUE(panel.saveNicknameButton()->isEnabled());
}

// A sign-in swaps the guest card, where the learner pressed "Đăng nhập", for the signed-in one:
// the keyboard stays on the account page, not in the nickname field with its text selected; the
// same for a sign-out from the signed-in card.
TEST_F(AccountPanelTest, TheKeyboardStaysOnThePageWhenItsCardIsSwapped) {
    open(false);
    QWidget window;
    auto *box = new QVBoxLayout(&window);
    // Allocated on the heap because the window's layout makes the window its parent, and the
    // window deletes it.
    auto *panel = new account::AccountPanel(app);
    box->addWidget(panel);
    window.resize(720, 720);
    window.show();
    // Focus needs a real, active window: QApplication::focusWidget() reports nothing useful for a
    // window that is not active, so the test waits for exposure before it sets any focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QAbstractButton *signIn = nullptr;
    // The button is found by its visible text, so this relies on the panel being in Vietnamese.
    for (auto *b : panel->guestPart()->findChildren<QAbstractButton *>())
        if (b->text() == QString::fromUtf8("Đăng nhập"))
            signIn = b;
    ASSERT_NE(signIn, nullptr);
    signIn->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), signIn);

    app->signIn({token, {service->userByEmail("lan@example.com")->id, "lan@example.com"}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->signedInPart()->isVisibleTo(panel); }));
    // When a focused widget is hidden, Qt passes the focus on along the tab chain, and a line edit
    // reached that way selects its text. The panel has to take the focus itself to prevent this.
    EXPECT_EQ(QApplication::focusWidget(), panel);
    EXPECT_FALSE(panel->nicknameField()->hasSelectedText());

    // Takes the first push button in the card; any button that can hold the focus would do, since
    // what matters is that it disappears with its card.
    QAbstractButton *syncNow = panel->signedInPart()->findChild<QPushButton *>();
    ASSERT_NE(syncNow, nullptr);
    syncNow->setFocus(Qt::MouseFocusReason);
    app->signOut(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->guestPart()->isVisibleTo(panel); }));
    EXPECT_EQ(QApplication::focusWidget(), panel);
}

TEST_F(AccountPanelTest, TheExportReadsBackAsTheProgressAndAFailedWriteSaysSo) {
    open(false);
    account::AccountPanel panel(app);
    QString proposed;
    const QString target = dir.filePath("out.json");
    // Stands in for the file dialog: it records the proposed name and returns a fixed path, so the
    // name is checked apart from where the file goes.
    panel.setFileChooser([&](QWidget *, const QString &name) {
        proposed = name;
        return target;
    });
    panel.exportProgress();
    EXPECT_TRUE(proposed.startsWith("quen-wick-") && proposed.endsWith(".json"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the parsed progress, not the bytes, so the layout of the file may change as long as
    // it reads back equal.
    EXPECT_EQ(apptypes::progressFromText(file.readAll().toStdString()), app->save().progress);
    file.close();

    // Cancelled: nothing written.
    QFile::remove(target);
    // An empty path is how the chooser reports a cancelled dialog.
    panel.setFileChooser([](QWidget *, const QString &) { return QString(); });
    panel.exportProgress();
    EXPECT_FALSE(QFile::exists(target));

    // A place that cannot be written: the panel says so instead of passing for done.
    panel.setFileChooser([&](QWidget *, const QString &) { return dir.filePath("gone/p.json"); });
    panel.exportProgress();
    const auto labels = panel.findChildren<QLabel *>();
    // isHidden() looks at the label's own state. isVisible() would be false for every label here,
    // because the panel itself is never shown.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text() == QString::fromUtf8("Không xuất được tệp tiến độ.") && !l->isHidden();
    }));
}

TEST_F(AccountPanelTest, SignOutWithTheResetWipesNothingWhenTheLastSyncFails) {
    open(true);
    account::AccountPanel panel(app);
    EXPECT_TRUE(panel.signedInPart()->isVisibleTo(&panel));
    const apptypes::SaveData before = app->save();
    // Queues a single failure: the first run() meets it, and the second gets the service's normal
    // answer.
    service->answerNext("v1/progress", failure());
    account::SignOutSheet *sheet = panel.openSignOut();
    sheet->wipeBox()->setChecked(true);
    sheet->run();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->problem()->isVisibleTo(sheet); }));
    EXPECT_EQ(sheet->problem()->text(),
              QString::fromUtf8("Chưa đồng bộ được nên chưa xoá tiến độ trên máy. Thử lại hoặc "
                                "bỏ chọn xoá."));
    // With the wipe chosen, a failed sync stops everything: the session, the progress and the
    // sheet all stay, so the learner can retry or untick the box.
    EXPECT_TRUE(app->account().has_value());
    EXPECT_EQ(app->save().progress, before.progress);
    EXPECT_TRUE(sheet->isVisible());

    // Once the service answers, the same sheet signs out and resets.
    bool done = false;
    // Connected after the failed run, so done can be set only by the second one.
    QObject::connect(sheet, &account::SignOutSheet::signedOut, [&] { done = true; });
    sheet->run();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_FALSE(app->account().has_value());
    EXPECT_TRUE(app->save().progress.memory.empty());
    // The reset empties the progress but leaves the preferences as they were, and the learner
    // lands on the welcome screen.
    EXPECT_EQ(app->save().prefs, before.prefs);
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_EQ(app->accountNote(), "Đã đăng xuất và xoá tiến độ trên máy.");
}

TEST_F(AccountPanelTest, SignOutWithoutTheResetKeepsTheProgress) {
    open(true);
    account::AccountPanel panel(app);
    const apptypes::Progress progress = app->save().progress;
    const app::Screen screen = app->screen();
    // The same failure as in the test above, but without the wipe it does not hold up the
    // sign-out: the progress stays on this machine, so nothing is lost.
    service->answerNext("v1/progress", failure());
    account::SignOutSheet *sheet = panel.openSignOut();
    bool done = false;
    QObject::connect(sheet, &account::SignOutSheet::signedOut, [&] { done = true; });
    sheet->run();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_FALSE(app->account().has_value());
    EXPECT_EQ(app->save().progress.memory.size(), progress.memory.size());
    EXPECT_EQ(app->accountNote(), "Đã đăng xuất.");
    // Unlike the reset, a plain sign-out leaves the learner on the screen they were on.
    EXPECT_EQ(app->screen(), screen);
}

} // namespace

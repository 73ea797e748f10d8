// The program's side of the sign-in kit: its configuration from the settings, the sheet's
// colours, the notice without a Secret Service, a password sign-in through the kit's sheet to a
// stored session and a synchronisation, and the launch step.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>

#include <cmath>

#include "App/AppServices/UILanguage.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthBottomPopupContent.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "Localization/Localization.h"
#include "Platform/SecretStore.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuenwickAuthBridge.h"
#include "Program/Shell/QuenwickAuthPopup.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SignInPresentation.h"
#include "ShellFixture.h"
#include "support/AccountServer.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

namespace {

namespace Bridge = shell::QuenwickAuthBridge;
using hqxauthkit::HQXAuthFlowStep;
using hqxauthkit::HQXAuthSession;
using testsupport::settle;
using testsupport::waitUntil;

// Sets or clears the test-host variable for one scope.
struct TestHost {
    explicit TestHost(bool on) {
        if (on)
            qputenv("XCTestConfigurationFilePath", "x");
        else
            qunsetenv("XCTestConfigurationFilePath");
    }
    ~TestHost() { qunsetenv("XCTestConfigurationFilePath"); }
};

TEST(QuenwickAuthBridge, TheServiceAddressAndGoogleClientComeFromTheSettings) {
    QTemporaryDir dir;
    const QUrl accountBase("https://api.quenwick.example/");
    const struct {
        const char *name;
        std::optional<const char *> accountURL;
        std::optional<const char *> clientID;
        QUrl base;
        QString relyingParty;
        std::optional<QString> googleClientID;
    } cases[] = {
        {"nothing set", {}, {}, accountBase, "api.quenwick.example", Bridge::defaultGoogleClientID},
        {"another server", "http://127.0.0.1:8080/auth/", "abc.apps.googleusercontent.com",
         QUrl("http://127.0.0.1:8080/auth/"), "127.0.0.1",
         QString("abc.apps.googleusercontent.com")},
        {"not a URL",
         "http://exa mple.org/",
         {},
         accountBase,
         "api.quenwick.example",
         Bridge::defaultGoogleClientID},
        {"no host",
         "https:///auth",
         {},
         accountBase,
         "api.quenwick.example",
         Bridge::defaultGoogleClientID},
        {"not the web",
         "ftp://files.example.org/",
         {},
         accountBase,
         "api.quenwick.example",
         Bridge::defaultGoogleClientID},
        {"blank client id turns Google off", {}, "  ", accountBase, "api.quenwick.example", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
        defaults.clear();
        if (c.accountURL)
            defaults.setValue(Bridge::accountURLKey, QString::fromUtf8(*c.accountURL));
        if (c.clientID)
            defaults.setValue(Bridge::googleClientIDKey, QString::fromUtf8(*c.clientID));
        const auto config = Bridge::makeConfiguration(accountBase, defaults, false);
        EXPECT_EQ(config.baseURL(), c.base);
        EXPECT_EQ(config.relyingPartyIdentifier(), c.relyingParty);
        EXPECT_EQ(config.googleClientID(), c.googleClientID);
        EXPECT_EQ(config.appName(), "Quenwick Grove");
        EXPECT_EQ(config.consentVersion(), "2026-11-29");
        EXPECT_EQ(config.platform(), "linux");
        // No passkeys on this platform: neither the silent sign-in nor the save offer.
        EXPECT_FALSE(config.enablePasskeyAutoPrompt());
        EXPECT_FALSE(config.enableAnonymousPasskey());
        EXPECT_FALSE(config.offerPasskeyAfterLogin());
    }

    // An account client without a host: the relying party is the setting's, else the built-in.
    QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
    defaults.clear();
    EXPECT_EQ(
        Bridge::makeConfiguration(QUrl("file:///srv"), defaults, false).relyingPartyIdentifier(),
        Bridge::defaultRelyingPartyHost);
    defaults.setValue(Bridge::relyingPartyHostKey, "id.quenwick.example");
    EXPECT_EQ(
        Bridge::makeConfiguration(QUrl("file:///srv"), defaults, false).relyingPartyIdentifier(),
        "id.quenwick.example");
    EXPECT_TRUE(Bridge::makeConfiguration(accountBase, defaults, true).enablePasskeyAutoPrompt());
}

TEST(QuenwickAuthBridge, TheKitSpeaksTheLanguageOfTheLaunch) {
    TestHost host(false);
    QTemporaryDir dir;
    const bool systemEnglish =
        appservices::UILanguage::prefersEnglish(appservices::UILanguage::systemLanguages());
    const struct {
        const char *stored;
        bool english;
    } cases[] = {{"en", true}, {"vi", false}, {"fr", false}, {"system", systemEnglish}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
        defaults.setValue("uiLanguage", c.stored);
        appservices::UILanguage::apply(defaults);
        const auto config = Bridge::makeConfiguration(QUrl("https://a.example/"), defaults, false);
        ASSERT_TRUE(config.isEnglish());
        EXPECT_EQ(config.isEnglish()(), c.english);
        EXPECT_EQ(config.localizedBenefitSummary(),
                  c.english ? "Unlock all units, sync progress to the cloud, and join the weekly "
                              "leaderboard."
                            : QString::fromStdString(l10n::tr(Bridge::benefitSummaryVi)));
    }
    QSettings vi(dir.filePath("vi.ini"), QSettings::IniFormat);
    appservices::UILanguage::apply(vi);
    EXPECT_EQ(
        Bridge::makeConfiguration(QUrl("https://a.example/"), vi, false).localizedBenefitSummary(),
        "Mở mọi unit, lưu tiến độ lên mây và giữ điểm thi đấu.");
}

TEST(QuenwickAuthBridge, TheSheetsRadiiAreCappedButNotScaled) {
    const double nan = std::nan("");
    const struct {
        double card, button, cardRadius, controlRadius;
    } cases[] = {{30, 8, 24, 8}, {12, 20, 12, 14}, {24, 14, 24, 14}, {nan, nan, nan, nan}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.card) + " " + std::to_string(c.button));
        hqxthemekit::AppThemeDefinition theme;
        theme.radius.card = c.card;
        theme.radius.button = c.button;
        const auto a = shell::authAppearance(theme, 1.5);
        if (std::isnan(c.cardRadius)) {
            EXPECT_TRUE(std::isnan(a.cardRadius));
            EXPECT_TRUE(std::isnan(a.controlRadius));
        } else {
            EXPECT_EQ(a.cardRadius, c.cardRadius);
            EXPECT_EQ(a.controlRadius, c.controlRadius);
        }
        EXPECT_EQ(a.scale, 1.5);
    }
}

// Both services on one local server: the account service under "/account", the sign-in
// service at the root, named by "accountURL". The coordinator keeps its session in the secret
// store given; the sheets run on a sign-in store of the kit over HTTP.
struct AuthBridgeTest : shelltest::ShellFixture {
    testsupport::TestServer server;
    std::unique_ptr<testsupport::AccountServer> account;
    std::unique_ptr<testsupport::AuthServer> auth;
    QNetworkAccessManager network;
    std::unique_ptr<hqxauthkit::HQXAuthStore> store;

    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(server.start());
        account = std::make_unique<testsupport::AccountServer>(server);
        auth = std::make_unique<testsupport::AuthServer>(server);
        defaults->setValue(Bridge::accountURLKey, auth->base().toString());
        // The platform's coordinator: no Apple, no passkeys.
        store = std::make_unique<hqxauthkit::HQXAuthStore>(
            std::make_shared<hqxauthkit::HTTPAuthTransport>(&network), nullptr, defaults.get());
        context.authStore = store.get();
    }

    // `later`: the keyring is left alone until loadSecrets, as the program's start does.
    void useCoordinator(platform::SecretStore *secretStore, const QString &service,
                        bool later = false) {
        app::AppCoordinator::Options o;
        o.secretsLater = later;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.api.emplace(account->base(), &network);
        o.tokens.emplace(secretStore, service);
        app.reset();
        app = app::AppCoordinator::create(o);
        context.app = app;
        store->configure(
            Bridge::makeConfiguration(app->api().base(), *defaults, store->passkeysAvailable()));
    }

    template <class Sheet> Sheet *sheetOf(shell::MainWindow &window) {
        Sheet *found = nullptr;
        waitUntil([&] {
            found = qobject_cast<Sheet *>(window.root()->sheet());
            return found && found->isVisible();
        });
        return found;
    }
};

TEST_F(AuthBridgeTest, APasswordSignInThroughTheSheetIsKeptAndSynchronised) {
    platform::KeychainSecretStore keyring;
    const QString service = "quenwick.tests.authbridge." + QString::number(server.port());
    if (keyring.read(service, "session").status == platform::SecretStore::Status::Unavailable)
        GTEST_SKIP() << "no Secret Service in this run";
    useCoordinator(&keyring, service);
    const QString id = auth->addAccount("lan@vi.du", QString("mat-khau-1"));
    // The account service knows the sign-in service's sessions.
    account->beforeAnswer("v1/progress", [&](const testsupport::Request &r) {
        account->acceptToken(QString::fromUtf8(r.header("authorization").mid(7)), id);
    });
    // The sign-in service is the one the setting names, not the account client's.
    EXPECT_EQ(store->configuration()->baseURL(), auth->base());

    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    app->setAuthPage(app::AuthPage::signIn);
    app->setShowAuth(true);
    auto *sheet = sheetOf<hqxauthkit::AuthBottomPopup>(window);
    ASSERT_NE(sheet, nullptr);
    auto &content = *sheet->content();
    const auto click = [&](const char *name) {
        auto *b = content.part<QAbstractButton>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };
    click("emailButton");
    click("passwordLink");
    ASSERT_EQ(content.controller().kind(), HQXAuthFlowStep::Kind::passwordSignIn);
    content.part<QLineEdit>("emailField")->setText("lan@vi.du");
    content.part<QLineEdit>("passwordField")->setText("mat-khau-1");
    server.clearRequests();
    click("primaryButton");

    ASSERT_TRUE(waitUntil([&] { return app->account().has_value(); }));
    EXPECT_EQ(app->account()->user.id, id);
    EXPECT_EQ(app->account()->user.email, "lan@vi.du");
    EXPECT_FALSE(app->showAuth());
    ASSERT_TRUE(waitUntil([&] { return window.root()->sheet() == nullptr; }));
    // Kept in the desktop's Secret Service: the next run's token store loads it.
    EXPECT_FALSE(app->sessionMemoryOnly());
    EXPECT_EQ(kqprogress::TokenStore(&keyring, service).load(), app->account());
    // One synchronisation with the new session, and one refresh of its sign-in methods.
    ASSERT_TRUE(waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
    EXPECT_GE(server.count("/account/v1/progress"), 1);
    ASSERT_TRUE(waitUntil([&] { return store->methodsSummary().has_value(); }));
    settle();
    EXPECT_EQ(server.count("/api/auth/list-accounts"), 1);
    // No offer to save a passkey on this platform.
    EXPECT_EQ(server.count("/api/auth/passkey/generate-register-options"), 0);
    keyring.remove(service, "session");
}

// Without a Secret Service a notice stands in for the sheet: known from a read it refused, or,
// when nothing has asked the keyring yet (a guest's start never does), from the bus alone before
// any password is typed. Under the title of what was asked, it says that signing in needs the
// desktop's keyring service, which is missing (no sign-in is offered to keep until quitting). A
// desktop that has one gets the sheet.
TEST_F(AuthBridgeTest, WithoutASecretServiceANoticeStandsInForTheSheet) {
    enum class Desktop { refusesReads, notOnTheBus, hasOne };
    for (const Desktop desktop : {Desktop::refusesReads, Desktop::notOnTheBus, Desktop::hasOne}) {
        SCOPED_TRACE(int(desktop));
        platform::MemorySecretStore secrets;
        if (desktop == Desktop::refusesReads) {
            secrets.failReads(platform::SecretStore::Status::Unavailable);
            secrets.failWrites(platform::SecretStore::Status::Unavailable);
        }
        secrets.setPresent(desktop != Desktop::notOnTheBus);
        useCoordinator(&secrets, "app.session", desktop != Desktop::refusesReads);
        EXPECT_EQ(app->sessionMemoryOnly(), desktop == Desktop::refusesReads);
        const int callsBefore = secrets.calls();

        shell::QuitGuard guard(app);
        shell::MainWindow window(context, guard);
        window.show();
        const bool signUp = desktop == Desktop::notOnTheBus;
        app->setAuthPage(signUp ? app::AuthPage::register_ : app::AuthPage::signIn);
        app->setShowAuth(true);
        EXPECT_EQ(secrets.calls(), callsBefore) << "no secret is read to find out";
        if (desktop == Desktop::hasOne) {
            EXPECT_NE(sheetOf<hqxauthkit::AuthBottomPopup>(window), nullptr);
            app->setShowAuth(false);
            continue;
        }
        auto *notice = sheetOf<QMessageBox>(window);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowTitle().toStdString(), signUp ? "Đăng ký miễn phí" : "Đăng nhập");
        const QString text = notice->text();
        EXPECT_TRUE(text.contains("cần dịch vụ kho khoá của máy (Secret Service)"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("máy này không có dịch vụ đó")) << text.toStdString();
        EXPECT_FALSE(text.contains("đến khi thoát app")) << text.toStdString();
        EXPECT_EQ(window.root()->findChild<hqxauthkit::AuthBottomPopup *>(), nullptr);
        notice->accept();
        EXPECT_FALSE(app->showAuth());
        EXPECT_FALSE(app->account().has_value());
        EXPECT_EQ(server.requests().size(), 0u);
    }
}

TEST_F(AuthBridgeTest, TheProgramsStoreKeepsItsFirstConfiguration) {
    platform::MemorySecretStore keyring;
    useCoordinator(&keyring, "app.session");
    Bridge::configure(*app, defaults.get());
    ASSERT_TRUE(Bridge::isConfigured());
    const auto *config = hqxauthkit::HQXAuthStore::shared().configuration();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->baseURL(), auth->base());
    EXPECT_EQ(config->relyingPartyIdentifier(), "127.0.0.1");
    EXPECT_FALSE(config->enablePasskeyAutoPrompt());

    defaults->setValue(Bridge::accountURLKey, "https://elsewhere.example/");
    Bridge::configure(*app, defaults.get());
    EXPECT_EQ(hqxauthkit::HQXAuthStore::shared().configuration()->baseURL(), auth->base());
}

// The launch step over the kit's store and the local sign-in service. The platform has no
// passkeys; where a test scripts a passkey session, the silent sign-in finds that one.
struct AuthLaunchTest : AuthBridgeTest {
    platform::MemorySecretStore keyring;
    int configured = 0;
    QStringList attempts;
    std::optional<HQXAuthSession> passkeySession;

    void SetUp() override {
        AuthBridgeTest::SetUp();
        useCoordinator(&keyring, "app.session");
    }

    shell::AuthLaunchKit kit() {
        return {store.get(), [this] { ++configured; },
                [this] {
                    attempts << "auto";
                    if (passkeySession)
                        return hqxauthkit::readyFuture<std::optional<HQXAuthSession>>(
                            passkeySession);
                    return store->tryAutoPasskeySignIn(false);
                }};
    }

    // Shows `window` and waits for the launch step it starts.
    void showAndWait(QWidget &window, shell::QuenwickAuthPopup &popup) {
        bool finished = false;
        QObject::connect(&popup, &shell::QuenwickAuthPopup::launchFinished,
                         [&finished] { finished = true; });
        window.show();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        settle();
    }
};

TEST_F(AuthLaunchTest, SignedInTheMethodsAreRefreshedOnceWithTheStoredToken) {
    const QString id = auth->addAccount("lan@vi.du", QString("mat-khau-1"));
    const QString token = auth->signIn(id);
    account->acceptToken(token, id);
    app->signIn({token, {id, "lan@vi.du"}});
    app->update([](apptypes::SaveData &s) { s.onboarded = true; });
    server.clearRequests();

    QWidget window;
    auto *popup = new shell::QuenwickAuthPopup(kit(), app, &window);
    showAndWait(window, *popup);
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(server.count("/api/auth/list-accounts"), 1);
    EXPECT_TRUE(store->methodsSummary().has_value());
    EXPECT_TRUE(attempts.isEmpty());
    // Shown again: nothing more.
    window.hide();
    window.show();
    settle();
    EXPECT_EQ(popup->runs(), 1);
}

TEST_F(AuthLaunchTest, SignedOutTheSilentPasskeySignInWaitsForOnboarding) {
    QWidget window;
    auto *popup = new shell::QuenwickAuthPopup(kit(), app, &window);
    showAndWait(window, *popup);
    EXPECT_EQ(configured, 1);
    EXPECT_TRUE(attempts.isEmpty()); // not onboarded yet

    // Finishing onboarding runs the step again: one attempt, which on this platform asks the
    // service nothing.
    bool finished = false;
    QObject::connect(popup, &shell::QuenwickAuthPopup::launchFinished,
                     [&finished] { finished = true; });
    app->update([](apptypes::SaveData &s) { s.onboarded = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(attempts, QStringList{"auto"});
    EXPECT_FALSE(app->account().has_value());
    EXPECT_EQ(server.requests().size(), 0u);
    // Another change of the saved state that leaves the flag alone: no new run.
    app->update([](apptypes::SaveData &s) { s.prefs.goalMinutes += 5; });
    settle();
    EXPECT_EQ(popup->runs(), 2);
}

TEST_F(AuthLaunchTest, ASilentPasskeySessionSignsInAndRefreshesTheMethods) {
    const QString id = auth->addAccount("lan@vi.du", std::nullopt);
    passkeySession = HQXAuthSession{auth->signIn(id), {id, "lan@vi.du"}};
    account->acceptToken(passkeySession->token, id);
    app->update([](apptypes::SaveData &s) { s.onboarded = true; });

    QWidget window;
    auto *popup = new shell::QuenwickAuthPopup(kit(), app, &window);
    showAndWait(window, *popup);
    EXPECT_EQ(attempts, QStringList{"auto"});
    ASSERT_TRUE(app->account().has_value());
    EXPECT_EQ(app->account()->token, passkeySession->token);
    EXPECT_EQ(keyring.item("app.session", "session").has_value(), true);
    ASSERT_TRUE(waitUntil([&] { return store->methodsSummary().has_value(); }));
    EXPECT_EQ(server.count("/api/auth/list-accounts"), 1);
}

TEST_F(AuthLaunchTest, UnderATestHostTheStepDoesNothing) {
    TestHost host(true);
    const QString id = auth->addAccount("lan@vi.du", QString("mat-khau-1"));
    const QString token = auth->signIn(id);
    account->acceptToken(token, id);
    app->signIn({token, {id, "lan@vi.du"}});
    server.clearRequests();

    QWidget window;
    auto *popup = new shell::QuenwickAuthPopup(kit(), app, &window);
    showAndWait(window, *popup);
    EXPECT_EQ(popup->runs(), 1);
    EXPECT_EQ(configured, 0);
    EXPECT_TRUE(attempts.isEmpty());
    EXPECT_EQ(server.count("/api/auth/list-accounts"), 0);
}

} // namespace

// A coordinator on the local account service, the sign-in kit's store on the local sign-in
// service (with a platform that answers its ceremonies from queues), and manual timers: what the
// account sheets are built over.
#pragma once

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "Localization/Localization.h"
#include "Platform/SecretStore.h"
#include "support/AccountServer.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/FakeAuthCoordinator.h"
#include "support/ManualTimers.h"
#include "support/TestServer.h"

namespace accounttest {

struct AccountFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    testsupport::TestServer accountServer;
    testsupport::TestServer authServer;
    std::unique_ptr<testsupport::AccountServer> account;
    std::unique_ptr<testsupport::AuthServer> auth;
    QNetworkAccessManager network;
    testsupport::ManualTimers timers;
    platform::MemorySecretStore secrets;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<hqxauthkit::HQXAuthStore> store;
    testsupport::FakeAuthCoordinator *platform = nullptr;

    void SetUp() override {
        l10n::setLanguage("vi");
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(accountServer.start());
        ASSERT_TRUE(authServer.start());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        account = std::make_unique<testsupport::AccountServer>(accountServer);
        auth = std::make_unique<testsupport::AuthServer>(authServer);
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.clock = [this] { return timers.nowMs; };
        o.api.emplace(account->base(), &network);
        o.tokens.emplace(&secrets, "app.session");
        o.scheduler = timers.scheduler();
        app = app::AppCoordinator::create(std::move(o));
        newStore();
    }

    // A fresh store on the local sign-in service, with no methods summary yet; its platform
    // offers neither Apple nor passkeys.
    void newStore() {
        auto fake = std::make_unique<testsupport::FakeAuthCoordinator>();
        fake->passkeys = false;
        platform = fake.get();
        store = std::make_unique<hqxauthkit::HQXAuthStore>(
            std::make_shared<hqxauthkit::HTTPAuthTransport>(&network), std::move(fake),
            defaults.get());
        store->configure(hqxauthkit::HQXAuthConfiguration("Quenwick", auth->base(), {}, {},
                                                          "2026-11-29", {}, "", "", false, false,
                                                          false, [] { return false; }));
    }

    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    foundation::Clock clock() {
        return [this] { return timers.nowMs; };
    }

    // Signed in on the coordinator with a session of the sign-in service.
    void signedIn(const QString &email, std::optional<QString> password) {
        const QString id = auth->addAccount(email, password);
        app->signIn({auth->signIn(id), {id, email}});
    }

    static void type(QWidget *field, const QString &text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QMetaObject::invokeMethod(field, "setText", Q_ARG(QString, text));
    }
};

} // namespace accounttest

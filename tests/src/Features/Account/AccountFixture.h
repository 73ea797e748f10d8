// A coordinator on the local account service, the sign-in kit's store on the local sign-in
// service, and manual timers: what the account sheets are built over.
#pragma once

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "Localization/Localization.h"
#include "Platform/SecretStore.h"
#include "support/AccountServer.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/ManualTimers.h"
#include "support/TestAuthStore.h"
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
    std::unique_ptr<testsupport::TestAuthStore> store;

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
        store = std::make_unique<testsupport::TestAuthStore>(
            std::make_shared<hqxauthkit::HTTPAuthTransport>(&network), defaults.get());
        store->setConfiguration(
            hqxauthkit::HQXAuthConfiguration("Quenwick", auth->base(), {}, {}, "2026-11-29", {}, "",
                                             "", false, false, false, [] { return false; }));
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

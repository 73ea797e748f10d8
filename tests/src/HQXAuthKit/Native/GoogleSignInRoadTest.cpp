// Google sign-in from end to end on Linux: the real store and HTTP transport, the Linux
// coordinator with a fake browser that comes back to the loopback address, and the local
// sign-in service with its token endpoint.
#include "HQXAuthKit/AuthCryptoHelpers.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/BrowserWaitDialog.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "HQXAuthKit/LinuxAuthCoordinator.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace hqxauthkit;

namespace {

// The opener given to the coordinator only records the URL and reports success, so a sign-in stays
// pending until a test calls comeBack or cancels it. Replies and futures progress while the event
// loop runs, which is what settled and waitUntil are for.
class GoogleSignInRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        GoogleTokenEndpoint google;
        google.url = auth.googleTokenURL();
        auto coordinator = std::make_unique<LinuxAuthCoordinator>([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        // Taken before std::move empties `coordinator`; the tests need it later to reach the wait
        // dialog, which the store is not asked for.
        platform_ = coordinator.get();
        store =
            std::make_unique<HQXAuthStore>(std::make_shared<HTTPAuthTransport>(&network, google),
                                           std::move(coordinator), &defaults);
        store->configure(HQXAuthConfiguration(QStringLiteral("Quenwick"), auth.base(), std::nullopt,
                                              QStringLiteral("1234-abc.apps.googleusercontent.com"),
                                              QStringLiteral("2026-11-29"), QStringLiteral("linux"),
                                              QStringLiteral("vi"), QStringLiteral("en"), false,
                                              false, false, [] { return false; }));
    }

    // Reads one parameter of the first URL opened. `at(0)` throws when nothing was opened, so
    // tests assert the size of `opened` first. Full decoding turns escapes such as %3A back into
    // plain characters, ready to compare or to parse as a URL.
    QString sent(const QString &name) const {
        return QUrlQuery(opened.at(0)).queryItemValue(name, QUrl::FullyDecoded);
    }
    // The browser returns to the redirect it was given, with `state` and a code.
    QNetworkReply *comeBack(const QString &state) {
        // The redirect address holds the port this sign-in listens on, so it has to come from the
        // opened URL and cannot be fixed in the test.
        QUrl url(sent("redirect_uri"));
        url.setQuery("state=" + state + "&code=c0de");
        return browser.get(QNetworkRequest(url));
    }
    // The token endpoint and the sign-in service share one server, so its requests are told apart
    // by path.
    QList<testsupport::Request> requestsTo(const QString &path) const {
        QList<testsupport::Request> out;
        for (const auto &r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    // A timeout is recorded as a failure but does not stop the test; the result is read either
    // way.
    static foundation::Result<HQXAuthSession> settled(const AuthFuture<HQXAuthSession> &f) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return f.isFinished(); }, 10000));
        return resultOf(f);
    }

    // The order of these members matters, since they are destroyed from the last to the first.
    // `auth` is built on `server`, and `defaults` keeps its file inside `dir`. The store comes
    // last and so goes first, while the `network`, `defaults` and `opened` that it or its
    // coordinator was given still exist.
    testsupport::TestServer server;
    testsupport::AuthServer auth{server};
    QNetworkAccessManager network;
    QNetworkAccessManager browser;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::vector<QUrl> opened;
    LinuxAuthCoordinator *platform_ = nullptr;
    std::unique_ptr<HQXAuthStore> store;
};

TEST_F(GoogleSignInRoadTest, TheCodeIsExchangedWithTheVerifierOfTheSentChallenge) {
    // The same code that comeBack puts in the return; the account after the prefix is the one the
    // session must show.
    auth.setGoogleCode("c0de", "google:learner@example.com");
    auto future = store->signInWithGoogle(std::nullopt);
    // The URL is recorded within signInWithGoogle itself, before the event loop turns.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(store->isBusy());
    comeBack(sent("state"));

    const auto session = settled(future);
    ASSERT_TRUE(session.has_value()) << session.error().text;
    EXPECT_EQ(session->user.email, "learner@example.com");
    EXPECT_FALSE(session->token.isEmpty());
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(store->errorMessage(), std::nullopt);

    const auto exchanges = requestsTo("/google/token");
    ASSERT_EQ(exchanges.size(), 1);
    const QUrlQuery form(QString::fromUtf8(exchanges[0].body));
    const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
    // The challenge travelled through the browser and the verifier goes straight to the token
    // endpoint. Hashing the verifier must give that challenge again, or a real endpoint would
    // refuse the exchange.
    EXPECT_EQ(AuthCryptoHelpers::pkceChallenge(verifier), sent("code_challenge"));
    EXPECT_EQ(form.queryItemValue("code", QUrl::FullyDecoded), "c0de");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), sent("redirect_uri"));
    EXPECT_EQ(requestsTo("/api/auth/sign-in/social").size(), 1);
}

TEST_F(GoogleSignInRoadTest, AWrongStateIsRefusedAndTheWaitGoesOn) {
    auth.setGoogleCode("c0de", "google:learner@example.com");
    auto future = store->signInWithGoogle(std::nullopt);
    ASSERT_EQ(opened.size(), 1u);
    QNetworkReply *guess = comeBack("not-the-state");
    // Waiting for the answer first gives the checks below their meaning: before the return was
    // handled, the future would be pending in any case.
    ASSERT_TRUE(testsupport::waitUntil([&] { return guess->isFinished(); }));
    EXPECT_EQ(guess->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    EXPECT_FALSE(future.isFinished());
    EXPECT_TRUE(store->isBusy());
    EXPECT_TRUE(requestsTo("/google/token").isEmpty());

    // Both returns carry the same code, so the state alone decides between them, and the refused
    // one has not used the code up.
    comeBack(sent("state"));
    const auto session = settled(future);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(requestsTo("/google/token").size(), 1);
}

TEST_F(GoogleSignInRoadTest, CancelInTheWaitEndsQuietly) {
    auto future = store->signInWithGoogle(std::nullopt);
    auto *wait = qobject_cast<BrowserWaitDialog *>(platform_->waitingDialog());
    ASSERT_NE(wait, nullptr);
    QTest::mouseClick(wait->cancelButton(), Qt::LeftButton);

    const auto session = settled(future);
    // Cancelling is reported through the future's failure code alone; the store keeps no message
    // to show for it.
    EXPECT_EQ(failureCode(session), "cancelled");
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_FALSE(store->isBusy());
    // The cancel came before any code returned, so neither the token endpoint nor the sign-in
    // service was called.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace

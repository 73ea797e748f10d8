// Sign in with Apple and Google through the store, and what happens to flows still waiting.
#include "StoreFixture.h"

#include "HQXAuthKit/AuthFutureWatch.h"

#include <QSignalSpy>

using namespace hqxauthkit;
using hqxauthkit::testing::ConfigurationOptions;
using hqxauthkit::testing::StoreFixture;
using nlohmann::json;

namespace {

// Splitting this on the dots and reversing the pieces gives kScheme: 123-abc, apps,
// googleusercontent, com becomes com.googleusercontent.apps.123-abc.
const QString kClientID = QStringLiteral("123-abc.apps.googleusercontent.com");
const QString kScheme = QStringLiteral("com.googleusercontent.apps.123-abc");
// Differs on purpose from the kScheme redirect the store asks for, so a test can tell which of the
// two reaches the service.
const QString kLoopback = QStringLiteral("http://127.0.0.1:53682/");

// What the fake coordinator gives back for a finished Google window. The five values are all
// different, so two swapped fields would show up when the payload is compared.
GoogleAuthorizationPayload googleAnswer() {
    return {QStringLiteral("g+1"), QStringLiteral("verifier"), kLoopback, kClientID,
            QStringLiteral("n-1")};
}

class HQXAuthStoreSocialTest : public StoreFixture {
protected:
    // A full account signed in on the service; gives its token.
    QString signedIn(const QString &email) {
        return auth.signIn(auth.addAccount(email, QStringLiteral("password1")));
    }
};

TEST_F(HQXAuthStoreSocialTest, GoogleWithoutAUsableClientIdentifierFailsBeforeAnyWindow) {
    // An identifier needs at least four non-empty pieces to get past this check in these tests.
    // "a..b.c." splits into a, an empty piece, b, c and another empty piece, which leaves three,
    // while "a..b.c.d" in the next test leaves four and goes on to the coordinator.
    const std::vector<std::pair<const char *, std::optional<QString>>> cases{
        {"none", std::nullopt},
        {"empty", QStringLiteral("  ")},
        {"three pieces", QStringLiteral("apps.googleusercontent.com")},
        {"empty pieces do not count", QStringLiteral("a..b.c.")},
    };
    for (const auto &[name, clientID] : cases) {
        SCOPED_TRACE(name);
        ConfigurationOptions options;
        options.googleClientID = clientID;
        configure(options);
        // A flow that really starts clears the error message, so finding "earlier" still there
        // shows that the refusal came before the busy wrapper was entered.
        store->setErrorMessage(QStringLiteral("earlier"));
        // Made after configure(), so it watches the flow alone. A short switch on and off would be
        // counted here, though isBusy() read afterwards would miss it.
        QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);
        EXPECT_EQ(errorOf(run(store->signInWithGoogle({}))),
                  (HQXAuthError{0, "google_not_configured"}));
        EXPECT_EQ(busy.count(), 0);
        EXPECT_EQ(store->errorMessage(), "earlier");
    }
    // Checked once after the loop, because the fixture is shared by the four cases: none of them
    // may have reached the coordinator or the service.
    EXPECT_TRUE(coordinator->calls.isEmpty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HQXAuthStoreSocialTest, GoogleAsksForTheCallbackSchemeOfTheReversedPieces) {
    ConfigurationOptions options;
    // The empty piece is dropped for the scheme (a, b, c, d reversed is d.c.b.a), but the client
    // identifier itself is handed on with its double dot.
    options.googleClientID = QStringLiteral("a..b.c.d");
    configure(options);
    store->setErrorMessage(QStringLiteral("earlier"));
    // The user closes the window.
    EXPECT_EQ(errorOf(run(store->signInWithGoogle({}))), HQXAuthError::cancelled());
    EXPECT_EQ(coordinator->calls, QStringList{"google a..b.c.d d.c.b.a:/oauth2redirect d.c.b.a"});
    EXPECT_FALSE(store->isBusy());
    // The old message went when the flow started, and a cancellation puts no new one in its place.
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

TEST_F(HQXAuthStoreSocialTest, GoogleHandsOnTheRedirectThePlatformUsed) {
    configure();
    auth.setGoogleCode("g+1", "google:mai@example.org");
    coordinator->googleAnswers.push_back(googleAnswer());
    auto pending = store->signInWithGoogle({});
    // Read before the future is awaited: the flow is already busy when signInWithGoogle() returns.
    EXPECT_TRUE(store->isBusy());
    const auto session = run(pending);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.email, "mai@example.org");
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(
        coordinator->calls,
        QStringList{QStringLiteral("google %1 %2:/oauth2redirect %2").arg(kClientID, kScheme)});

    // redirect_uri is the loopback address from the coordinator's answer, not the custom scheme
    // address that was asked for. Platform and consent come from the store's configuration, the
    // other fields from the answer.
    const AuthPayload expected{{"code", "g+1"},
                               {"code_verifier", "verifier"},
                               {"redirect_uri", kLoopback.toStdString()},
                               {"client_id", kClientID.toStdString()},
                               {"nonce", "n-1"},
                               {"platform", "linux"},
                               {"consent", "2024-05"}};
    ASSERT_EQ(operations(), QStringList{"authGoogle"});
    // The whole payload is compared, so a missing key and an extra key both fail.
    EXPECT_EQ(json(call(0).payload), json(expected));
    EXPECT_EQ(call(0).token, std::nullopt);
    // The recorded call shows what the store handed over; this looks at the first request the
    // server received, to see that the same redirect was sent.
    EXPECT_TRUE(server.requests().at(0).body.contains("redirect_uri=http://127.0.0.1:53682/"));

    // Linking to a signed-in account: the same payload, the account's token, its session kept.
    const QString token = signedIn(QStringLiteral("lan@example.org"));
    coordinator->googleAnswers.push_back(googleAnswer());
    const auto linked = run(store->signInWithGoogle(token));
    ASSERT_TRUE(linked) << linked.error().describe();
    // The expected user id is copied from the result, so this really checks the token and the
    // address: linking must return the token passed in, not one for a new session.
    EXPECT_EQ(*linked, (HQXAuthSession{token, {linked->user.id, "lan@example.org"}}));
    // signedIn() talks to the service directly and not through the store's transport, so the two
    // Google flows are the only recorded calls.
    ASSERT_EQ(transport->calls->size(), 2u);
    EXPECT_EQ(json(call(1).payload), json(expected));
    EXPECT_EQ(call(1).token, token);
    EXPECT_TRUE(auth.accountByEmail("lan@example.org")->providers.contains("google"));
}

TEST_F(HQXAuthStoreSocialTest, AppleSignsInOrLinksWithTheSamePayload) {
    configure();
    coordinator->appleAnswers.push_back(AppleAuthorizationPayload{"apple:lan@example.org", "raw"});
    const auto session = run(store->signInWithApple({}));
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.email, "lan@example.org");
    const AuthPayload expected{{"id_token", "apple:lan@example.org"},
                               {"nonce", "raw"},
                               {"platform", "linux"},
                               {"consent", "2024-05"}};
    ASSERT_EQ(operations(), QStringList{"authApple"});
    EXPECT_EQ(json(call(0).payload), json(expected));
    EXPECT_EQ(call(0).token, std::nullopt);
    // The consent version goes out twice, in the payload and as a request header, and both must
    // agree.
    EXPECT_EQ(server.requests().at(0).header("x-consent-version"), "2024-05");

    const QString token = signedIn(QStringLiteral("hoa@example.org"));
    // The Apple identity is lan's, but the token below belongs to hoa. The flow must send hoa's
    // token and give it back unchanged.
    coordinator->appleAnswers.push_back(AppleAuthorizationPayload{"apple:lan@example.org", "raw"});
    const auto linked = run(store->signInWithApple(token));
    ASSERT_TRUE(linked) << linked.error().describe();
    EXPECT_EQ(linked->token, token);
    EXPECT_EQ(json(call(1).payload), json(expected));
    EXPECT_EQ(call(1).token, token);
    EXPECT_EQ(store->methodsSummary(), std::nullopt);
}

TEST_F(HQXAuthStoreSocialTest, AppleFailuresAndCancellation) {
    configure();
    struct Case {
        const char *name;
        // With nothing queued in appleAnswers the fake ends the request as a cancelled one, which
        // is how the first case is produced.
        std::optional<foundation::Result<AppleAuthorizationPayload>> answer; // none: cancelled
        HQXAuthError error;
        std::optional<QString> message;
    };
    // A platform failure never gets to the service and has status 0, while a rejection by the
    // service has its status 401. Both show the same text, because text() is built from the code
    // with status 0 and still matches the 401 case.
    const std::vector<Case> cases{
        {"closed window", std::nullopt, HQXAuthError::cancelled(), std::nullopt},
        {"platform failure",
         tl::unexpected(HQXAuthError{0, "invalid_apple_token"}.toError()),
         {0, "invalid_apple_token"},
         text("invalid_apple_token")},
        {"rejected by the service",
         AppleAuthorizationPayload{"forged", "raw"},
         {401, "invalid_apple_token"},
         text("invalid_apple_token")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            coordinator->appleAnswers.push_back(*c.answer);
        // Put back for every case, so that the cancelled one has to clear a message and cannot
        // pass merely because there was none.
        store->setErrorMessage(QStringLiteral("old"));
        EXPECT_EQ(errorOf(run(store->signInWithApple({}))), c.error);
        EXPECT_FALSE(store->isBusy());
        EXPECT_EQ(store->errorMessage(), c.message);
    }
}

TEST_F(HQXAuthStoreSocialTest, AFlowKeepsTheConfigurationItStartedWith) {
    configure();
    coordinator->hold = true;
    coordinator->appleAnswers.push_back(AppleAuthorizationPayload{"apple:lan@example.org", "raw"});
    auto pending = store->signInWithApple({});
    // The second configure() must come while the coordinator holds the flow. Without this wait it
    // could run before the flow got that far, and the test would say nothing about a change in the
    // middle.
    ASSERT_TRUE(testsupport::waitUntil([&] { return coordinator->held() == 1; }));
    ConfigurationOptions later;
    later.consentVersion = QStringLiteral("2025-01");
    configure(later);
    coordinator->release();
    ASSERT_TRUE(run(pending));
    // The payload is put together after release(), when the store already has 2025-01, yet it must
    // still carry the version from the start of the flow.
    EXPECT_EQ(call(0).payload.at("consent"), "2024-05");
    EXPECT_EQ(server.requests().at(0).header("x-consent-version"), "2024-05");
}

TEST_F(HQXAuthStoreSocialTest, BusyHoldsUntilTheLastOfOverlappingFlowsEnds) {
    configure();
    QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);
    coordinator->hold = true;
    coordinator->appleAnswers.push_back(AppleAuthorizationPayload{"apple:lan@example.org", "raw"});
    auto apple = store->signInWithApple({});
    // This flow starts and ends entirely while the Apple flow is held, so its end must not switch
    // busy off.
    ASSERT_TRUE(run(store->sendEmailOTP("mai@example.org")));
    EXPECT_TRUE(store->isBusy());
    ASSERT_TRUE(testsupport::waitUntil([&] { return coordinator->held() == 1; }));
    coordinator->release();
    ASSERT_TRUE(run(apple));
    EXPECT_FALSE(store->isBusy());
    // One change to true and one to false: the second flow joining and leaving gives no signal.
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(HQXAuthStoreSocialTest, FlowsOfADestroyedStoreEndCancelled) {
    configure();
    coordinator->hold = true;
    auto apple = store->signInWithApple({});
    auto email = store->sendEmailOTP("mai@example.org");
    // Makes sure the Apple flow is waiting inside the coordinator when the store goes, rather than
    // not yet begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return coordinator->held() == 1; }));
    // The store owns the fake and destroys it, so this plain pointer would dangle after reset().
    coordinator = nullptr;
    store.reset();
    EXPECT_EQ(errorOf(resultOf(apple)), HQXAuthError::cancelled());
    EXPECT_EQ(errorOf(resultOf(email)), HQXAuthError::cancelled());
    // The service's reply arrives after the store is gone.
    testsupport::settle(200);
    // The code request had already gone out and is not taken back. Cancelling ends the caller's
    // future, and the late reply must neither touch the destroyed store nor cause a second
    // request.
    EXPECT_EQ(server.count("/api/auth/email-otp/send-verification-otp"), 1);
}

} // namespace

/*
 * Runs the multi-step sign-in exchanges of the HTTP transport against a local test server: Apple,
 * Google, account linking and passkeys. A test prepares accounts, codes or canned replies through
 * auth, runs one transport operation to its end, then checks both the returned session or error
 * and the requests the server recorded. Those requests are read by index, so their order is part
 * of what is tested, and a loop that reuses the server clears the record before it counts again.
 * Passkey tests also follow the challenge cookies, which leave the transport as challengeId and
 * come back to it as challenge_id.
 */
#include "AuthTransportFixture.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace hqxauthkit;
using hqxauthkit::testing::AuthTransportFixture;
using nlohmann::json;

namespace {

class HTTPAuthExchangesTest : public AuthTransportFixture {
protected:
    // One payload feeds several places. The first four fields go into the token form sent to
    // Google, nonce goes into the social sign-in body, and consent and platform become headers of
    // that second request. The plus sign in the code is there to show the form encoding: a+b has
    // to travel as a%2Bb.
    const AuthPayload google{{"code", "a+b"},
                             {"code_verifier", "verifier"},
                             {"redirect_uri", "com.example.app:/oauth2redirect"},
                             {"client_id", "id.apps.example.com"},
                             {"nonce", "n-1"},
                             {"consent", "2024-05"},
                             {"platform", "linux"}};
};

// Apple needs no code exchange, so the identity token goes straight to the social sign-in in a
// single request. With no nonce in the payload the body still holds the key, with an empty text.
TEST_F(HTTPAuthExchangesTest, AppleSignInWithoutNonce) {
    const auto session =
        run(transport().authApple(base(), {{"id_token", "apple:lan@example.org"}}, std::nullopt));
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.email, "lan@example.org");
    EXPECT_EQ(paths(), QStringList{"POST api/auth/sign-in/social"});
    EXPECT_EQ(bodyOf(request(0)),
              (json{{"provider", "apple"},
                    {"idToken", {{"token", "apple:lan@example.org"}, {"nonce", ""}}}}));
    EXPECT_FALSE(request(0).hasHeader("authorization"));

    // A token the server does not accept ends as an error with the HTTP status 401, not as an
    // empty session.
    EXPECT_EQ(errorOf(run(transport().authApple(base(), {{"id_token", "forged"}}, std::nullopt))),
              (HQXAuthError{401, "invalid_apple_token"}));
}

// The identity token that the first reply hands out must turn up unchanged in the body of the
// second request; that is what ties the two steps together.
TEST_F(HTTPAuthExchangesTest, GoogleCodeExchangeThenSocialSignIn) {
    auth.setGoogleCode("a+b", "google:mai@example.org");
    const auto session = run(transport().authGoogle(base(), google, std::nullopt));
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.email, "mai@example.org");
    EXPECT_EQ(paths(), (QStringList{"POST google/token", "POST api/auth/sign-in/social"}));

    const auto &exchange = request(0);
    // The whole text is compared, so field order and escaping are both fixed. The plus is escaped
    // because a bare one reads as a space in a form, while the colon and slash of the redirect
    // address stay as they are.
    EXPECT_EQ(exchange.body, "code=a%2Bb&code_verifier=verifier&redirect_uri=com.example.app:/"
                             "oauth2redirect&client_id=id.apps.example.com"
                             "&grant_type=authorization_code");
    EXPECT_EQ(exchange.header("content-type"), "application/x-www-form-urlencoded");
    // This request leaves for the token endpoint, not the auth service, so it carries neither the
    // origin nor the bearer header of a service request.
    EXPECT_FALSE(exchange.hasHeader("origin"));
    EXPECT_FALSE(exchange.hasHeader("authorization"));

    const auto &social = request(1);
    EXPECT_EQ(bodyOf(social),
              (json{{"provider", "google"},
                    {"idToken", {{"token", "google:mai@example.org"}, {"nonce", "n-1"}}}}));
    // Consent and platform travel on the sign-in step, as headers and not in the JSON body.
    EXPECT_EQ(social.header("x-consent-version"), "2024-05");
    EXPECT_EQ(social.header("x-platform"), "linux");
}

// The client secret is optional. When set, it sits between client_id and grant_type and is escaped
// like the other values, so sec+ret becomes sec%2Bret.
TEST_F(HTTPAuthExchangesTest, GoogleClientSecretFromTheSetting) {
    auth.setGoogleCode("a+b", "google:mai@example.org");
    ASSERT_TRUE(run(transport(QStringLiteral("sec+ret")).authGoogle(base(), google, std::nullopt)));
    EXPECT_TRUE(request(0).body.contains("&client_id=id.apps.example.com&client_secret=sec%2Bret"
                                         "&grant_type=authorization_code"));

    // Settings live in a fresh temporary directory, so the first two reads see no stored value and
    // must give the default address and no secret.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(GoogleTokenEndpoint::fromSettings(settings).url,
              QUrl("https://oauth2.googleapis.com/token"));
    EXPECT_EQ(GoogleTokenEndpoint::fromSettings(settings).clientSecret, std::nullopt);
    settings.setValue("googleTokenURL", auth.googleTokenURL().toString());
    settings.setValue("googleClientSecret", "s");
    EXPECT_EQ(GoogleTokenEndpoint::fromSettings(settings).url, auth.googleTokenURL());
    EXPECT_EQ(GoogleTokenEndpoint::fromSettings(settings).clientSecret, "s");
    // A stored text that is no usable address does not replace the endpoint: the default comes
    // back, as if nothing had been stored.
    settings.setValue("googleTokenURL", "not a url");
    EXPECT_EQ(GoogleTokenEndpoint::fromSettings(settings).url,
              QUrl("https://oauth2.googleapis.com/token"));
}

// Success of the code exchange is stricter than for session replies: the status must be 200 and
// id_token must be a text. Thus 201 with a good token fails, and so does 200 with the number 5.
TEST_F(HTTPAuthExchangesTest, GoogleExchangeNeedsExactly200AndAnIdToken) {
    struct Case {
        const char *name;
        testsupport::Reply reply;
        // Status expected in the error. It repeats that of the reply, so a failed exchange can
        // report 200.
        int status;
    };
    const std::vector<Case> cases{
        {"201 with a token", jsonReply(201, {{"id_token", "google:x@y"}}), 201},
        {"200 without a token", jsonReply(200, {{"access_token", "a"}}), 200},
        {"200 with a numeric token", jsonReply(200, {{"id_token", 5}}), 200},
        {"400 with Google's error", jsonReply(400, {{"error", "invalid_grant"}}), 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the paths check below would also count the requests of earlier cases.
        server.clearRequests();
        auth.answer("google/token", c.reply);
        EXPECT_EQ(errorOf(run(transport().authGoogle(base(), google, std::nullopt))),
                  (HQXAuthError{c.status, "invalid_google_code"}));
        // The social sign-in must not be tried once the exchange has failed.
        EXPECT_EQ(paths(), QStringList{"POST google/token"});
    }
}

// Given the token of a full account, the social step links the provider instead of signing in. The
// Google address differs from the account's own, so the returned user shows which of the two the
// session was built from.
TEST_F(HTTPAuthExchangesTest, GoogleLinksToASignedInAccount) {
    const QString id = auth.addAccount("lan@example.org", QStringLiteral("pw"));
    const QString token = auth.signIn(id);
    auth.setGoogleCode("a+b", "google:lan.other@example.org");
    const auto session = run(transport().authGoogle(base(), google, token));
    ASSERT_TRUE(session) << session.error().describe();
    // The link reply's own token is ignored: the session keeps its token and user.
    EXPECT_EQ(*session, (HQXAuthSession{token, {id, "lan@example.org"}}));
    // The code is exchanged first. Only then does the session lookup decide between linking, as
    // here, and signing in.
    EXPECT_EQ(paths(), (QStringList{"POST google/token", "GET api/auth/get-session",
                                    "POST api/auth/link-social"}));
    const auto &link = request(2);
    EXPECT_EQ(link.header("authorization"), "Bearer " + token.toUtf8());
    // The payload does hold consent and platform, but linking creates no new session and sends
    // neither header.
    EXPECT_FALSE(link.hasHeader("x-consent-version"));
    EXPECT_FALSE(link.hasHeader("x-platform"));
    EXPECT_EQ(auth.account(id)->providers, QList<QString>{"google"});
}

// A token alone is not enough for linking. If the lookup finds an anonymous account, or is itself
// refused, the operation carries on with a normal social sign-in and does not report the lookup's
// failure.
TEST_F(HTTPAuthExchangesTest, SocialStepWithATokenSignsInWhenNotAFullAccount) {
    auth.setTokenIn(testsupport::AuthServer::TokenIn::body);
    const auto anonymous = run(transport().signInAnonymous(base(), {}));
    ASSERT_TRUE(anonymous);
    struct Case {
        const char *name;
        QString token;
    };
    const std::vector<Case> cases{
        {"anonymous account", anonymous->token},
        {"lookup refused", QStringLiteral("expired-token")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const auto session =
            run(transport().authApple(base(), {{"id_token", "apple:hoa@example.org"}}, c.token));
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_EQ(session->user.email, "hoa@example.org");
        EXPECT_EQ(paths(),
                  (QStringList{"GET api/auth/get-session", "POST api/auth/sign-in/social"}));
        // The old token is still sent with the sign-in, even when the lookup has just refused it.
        EXPECT_EQ(request(1).header("authorization"), "Bearer " + c.token.toUtf8());
    }
}

// A link error keeps its code only if that code is in the known set. INVALID_EMAIL_OR_PASSWORD
// maps to invalid_credentials, which is known and stays; ACCOUNT_ALREADY_LINKED is not, so the
// Apple fallback takes its place. The status is kept in each case.
TEST_F(HTTPAuthExchangesTest, RefusedLinkKeepsKnownCodesElseTheProviderFallback) {
    const QString token = auth.signIn(auth.addAccount("lan@example.org", QStringLiteral("pw")));
    struct Case {
        const char *name;
        testsupport::Reply reply;
        HQXAuthError error;
    };
    const std::vector<Case> cases{
        {"known code",
         jsonReply(400, {{"code", "INVALID_EMAIL_OR_PASSWORD"}}),
         {400, "invalid_credentials"}},
        {"other code",
         jsonReply(400, {{"code", "ACCOUNT_ALREADY_LINKED"}}),
         {400, "invalid_apple_token"}},
        {"rate limited", jsonReply(429, {{"code", "SLOW_DOWN"}}), {429, "rate_limited"}},
        // A service text is no known code: the fallback replaces it.
        {"429 with a text",
         jsonReply(429, {{"error", "Thử lại sau"}}),
         {429, "invalid_apple_token"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the link step gets a canned reply. The session lookup before it is answered
        // normally and finds a full account, which is what leads the call to the link request.
        auth.answer("api/auth/link-social", c.reply);
        EXPECT_EQ(errorOf(run(transport().authApple(base(), {{"id_token", "apple:a@b"}}, token))),
                  c.error);
    }
}

TEST_F(HTTPAuthExchangesTest, ChallengeFields) {
    const QString token = auth.signIn(auth.addAccount("lan@example.org", QStringLiteral("pw")));
    const auto registration = run(transport().fetchPasskeyChallenge(base(), "register", token));
    ASSERT_TRUE(registration) << registration.error().describe();
    // The first field holds the reply's cookies joined into one text. It is opaque to the caller,
    // who hands it back as challenge_id when finishing the passkey operation.
    EXPECT_EQ(*registration, (HQXPasskeyChallenge{"a=1; b=2", "cmVnaXN0ZXI", "localhost",
                                                  QStringLiteral("h-u1")}));
    EXPECT_EQ(request(0).path, "/api/auth/passkey/generate-register-options");
    EXPECT_EQ(request(0).header("authorization"), "Bearer " + token.toUtf8());

    struct Case {
        const char *name;
        json body;
        const char *rpId;
    };
    // The relying party id is searched in a fixed order: rp.id, then rpId, then the host of the
    // base address. In the second case rp exists but has no id, so rpId is used; in the third only
    // the test server's host is left.
    const std::vector<Case> cases{
        {"rp object wins",
         {{"challenge", "c"}, {"rp", {{"id", "rp.test"}}}, {"rpId", "other"}},
         "rp.test"},
        {"rpId", {{"challenge", "c"}, {"rp", {{"name", "x"}}}, {"rpId", "other"}}, "other"},
        {"host of the root", {{"challenge", "c"}}, "127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auth.answer("api/auth/passkey/generate-authenticate-options", jsonReply(200, c.body));
        // Modes compare exactly: "Register" asks for sign-in options.
        const auto challenge = run(transport().fetchPasskeyChallenge(base(), "Register", {}));
        ASSERT_TRUE(challenge);
        EXPECT_EQ(challenge->rpId, c.rpId);
        EXPECT_EQ(challenge->userHandle, std::nullopt);
        EXPECT_EQ(challenge->challengeId, "");
        EXPECT_FALSE(request(0).hasHeader("authorization"));
    }

    // A 200 reply without a challenge fails too, and the error keeps that 200. Callers cannot tell
    // success from the status alone.
    auth.answer("api/auth/passkey/generate-authenticate-options", jsonReply(200, {{"x", 1}}));
    EXPECT_EQ(errorOf(run(transport().fetchPasskeyChallenge(base(), "authenticate", {}))),
              (HQXAuthError{200, "invalid_challenge"}));
    auth.answer("api/auth/passkey/generate-authenticate-options",
                jsonReply(400, {{"code", "BAD"}}));
    EXPECT_EQ(errorOf(run(transport().fetchPasskeyChallenge(base(), "authenticate", {}))),
              (HQXAuthError{400, "invalid_challenge"}));
}

// Follows one credential from registration to sign-in. Registration keeps the caller's token,
// while the later sign-in must yield a new one.
TEST_F(HTTPAuthExchangesTest, PasskeyRegistrationThenSignInCarryTheChallengeCookies) {
    const QString id = auth.addAccount("lan@example.org", QStringLiteral("pw"));
    const QString token = auth.signIn(id);
    // Registering without a token is refused before anything is sent, so this 401 does not come
    // from the server, as the empty request list shows.
    EXPECT_EQ(errorOf(run(transport().registerPasskey(base(), {}, std::nullopt))),
              (HQXAuthError{401, "unauthorized"}));
    EXPECT_TRUE(server.requests().empty());

    const auto challenge = run(transport().fetchPasskeyChallenge(base(), "register", token));
    ASSERT_TRUE(challenge);
    const AuthPayload registration{{"credential_id", "cred-Z"},
                                   {"client_data_json", "cdj"},
                                   {"attestation_object", "att"},
                                   {"challenge_id", challenge->challengeId.toStdString()},
                                   {"label", "Máy của Lan"}};
    const auto registered = run(transport().registerPasskey(base(), registration, token));
    ASSERT_TRUE(registered) << registered.error().describe();
    EXPECT_EQ(*registered, (HQXAuthSession{token, {id, "lan@example.org"}}));
    // The first entry is the challenge request and is skipped. The lookup after the verification
    // supplies the user of the returned session.
    EXPECT_EQ(paths().mid(1), (QStringList{"POST api/auth/passkey/verify-registration",
                                           "GET api/auth/get-session"}));
    const auto &verify = request(1);
    EXPECT_EQ(verify.header("cookie"), "a=1; b=2");
    EXPECT_FALSE(verify.hasHeader("x-consent-version"));
    // The credential id fills both id and rawId, and the label becomes name. The challenge cookies
    // appear only in the cookie header, not in this body.
    EXPECT_EQ(bodyOf(verify), json::parse(R"({
        "id":"cred-Z","rawId":"cred-Z","type":"public-key","clientExtensionResults":{},
        "authenticatorAttachment":"platform","name":"Máy của Lan",
        "response":{"clientDataJSON":"cdj","attestationObject":"att",
                    "transports":["internal","hybrid"]}})"));

    server.clearRequests();
    const AuthPayload assertion{{"credential_id", "cred-Z"},
                                {"client_data_json", "cdj2"},
                                {"authenticator_data", "ad"},
                                {"signature", "sig"},
                                {"challenge_id", "a=1; b=2"}};
    const auto signedIn = run(transport().loginPasskey(base(), assertion));
    ASSERT_TRUE(signedIn) << signedIn.error().describe();
    EXPECT_EQ(signedIn->user.id, id);
    EXPECT_NE(signedIn->token, token);
    EXPECT_EQ(request(0).header("cookie"), "a=1; b=2");
    EXPECT_FALSE(request(0).hasHeader("authorization"));
    // A sign-in body has neither name nor authenticatorAttachment, and its response holds the
    // authenticator data and signature in place of the attestation.
    EXPECT_EQ(bodyOf(request(0)), json::parse(R"({
        "id":"cred-Z","rawId":"cred-Z","type":"public-key","clientExtensionResults":{},
        "response":{"clientDataJSON":"cdj2","authenticatorData":"ad","signature":"sig"}})"));
}

TEST_F(HTTPAuthExchangesTest, CookiesThatCouldSplitAHeaderRefuseTheChallenge) {
    const QString token = auth.signIn(auth.addAccount("lan@example.org", QStringLiteral("pw")));
    // The cookie value holds the control character 0x01; the escape ends before y, which is no hex
    // digit.
    auth.setChallengeCookies({"a=x\x01y"});
    EXPECT_EQ(errorOf(run(transport().fetchPasskeyChallenge(base(), "register", token))),
              (HQXAuthError{200, "invalid_challenge"}));

    // Cookies handed in that are no cookie list are not sent at all.
    server.clearRequests();
    // Three ways to be no cookie list: a line break, a space inside a value, and a name without an
    // equals sign.
    for (const char *cookies : {"a=1\r\nx-injected: 1", "a=1 2", "a"}) {
        SCOPED_TRACE(cookies);
        // Holds the fields of both operations, so that only the cookies can be the reason for a
        // refusal.
        const AuthPayload payload{{"credential_id", "c"},      {"attestation_object", "att"},
                                  {"client_data_json", "cdj"}, {"authenticator_data", "ad"},
                                  {"signature", "sig"},        {"challenge_id", cookies}};
        // Status 0 marks an error raised before any HTTP reply; the check after the loop confirms
        // that nothing was sent.
        EXPECT_EQ(errorOf(run(transport().registerPasskey(base(), payload, token))),
                  (HQXAuthError{0, "invalid_challenge"}));
        EXPECT_EQ(errorOf(run(transport().loginPasskey(base(), payload))),
                  (HQXAuthError{0, "invalid_challenge"}));
    }
    EXPECT_TRUE(server.requests().empty());
}

// No cookies is a valid outcome and differs from bad cookies: the challenge succeeds with an empty
// challengeId, and the follow-up request simply lacks the header.
TEST_F(HTTPAuthExchangesTest, ChallengeWithoutCookiesSendsNoCookieHeader) {
    const QString token = auth.signIn(auth.addAccount("lan@example.org", QStringLiteral("pw")));
    auth.setChallengeCookies({});
    const auto challenge = run(transport().fetchPasskeyChallenge(base(), "register", token));
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->challengeId, "");

    AuthPayload registration{
        {"credential_id", "c"}, {"attestation_object", "att"}, {"challenge_id", ""}, {"label", ""}};
    EXPECT_EQ(errorOf(run(transport().registerPasskey(base(), registration, token))),
              (HQXAuthError{400, "invalid_attestation"}));
    // Request 0 was the challenge, so 1 is the registration. The server refuses it, but what was
    // sent can still be checked.
    EXPECT_FALSE(request(1).hasHeader("cookie"));
    // An empty label is sent as an empty name; only a missing key leaves the name out, as the last
    // step shows.
    EXPECT_EQ(bodyOf(request(1))["name"], "");

    // A missing challenge_id must behave like the empty one above: the sign-in is still sent,
    // without a cookie header.
    registration.erase("label");
    registration.erase("challenge_id");
    EXPECT_EQ(errorOf(run(transport().loginPasskey(base(), registration))),
              (HQXAuthError{400, "invalid_passkey"}));
    EXPECT_FALSE(request(2).hasHeader("cookie"));
    EXPECT_FALSE(bodyOf(request(2)).contains("name"));

    // Without a label key the registration sends no name.
    auth.setChallengeCookies({"k=v"});
    registration["challenge_id"] = "k=v";
    const auto saved = run(transport().registerPasskey(base(), registration, token));
    ASSERT_TRUE(saved) << saved.error().describe();
    EXPECT_FALSE(bodyOf(request(3)).contains("name"));
}

} // namespace

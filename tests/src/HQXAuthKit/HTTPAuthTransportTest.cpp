/*
 * Checks the building blocks of the HTTP transport and then whole operations built on them. The
 * first tests call static helpers directly, without a server: error codes from status and body,
 * request headers, the Google form and the cookies of a reply. The fixture tests run operations
 * against a local server with canned replies, and cover where a token is taken from, which replies
 * are refused, the size cap, consent headers, connection failure and the session lookup. The last
 * test starts operations on several threads and collects their results on the test thread.
 */
#include "AuthTransportFixture.h"
#include "support/EndlessReply.h"

#include <thread>

using namespace hqxauthkit;
using hqxauthkit::testing::AuthTransportFixture;
using nlohmann::json;

namespace {

// Sources are tried in order. A text in error wins and is returned as it stands; a code is mapped
// or, if not in the map, lowercased; with nothing usable the status decides, giving unauthorized
// for 401, rate_limited for 429 and http_ plus the number for the others tested.
TEST(HTTPAuthErrorCodeTest, StatusesAndBodies) {
    struct Case {
        int status;
        const char *body;
        const char *code;
    };
    // Type matters more than content. An empty error text still wins and gives an empty code,
    // whereas the number 5 is passed over and INVALID_OTP becomes invalid_code. The map is
    // case-sensitive: INVALID_EMAIL_OR_PASSWORD becomes invalid_credentials, but the same word in
    // lower case comes back unchanged. With 429 a code is not mapped at all, so PASSWORD_TOO_SHORT
    // gives rate_limited.
    const std::vector<Case> cases{
        {429, R"({"code":"PASSWORD_TOO_SHORT"})", "rate_limited"},
        {429, R"({"error":"slow down please"})", "slow down please"},
        {429, R"({"error":"Quá nhanh","code":"INVALID_OTP"})", "Quá nhanh"},
        {429, "", "rate_limited"},
        {400, R"({"error":"","code":"INVALID_OTP"})", ""},
        {400, R"({"error":5,"code":"INVALID_OTP"})", "invalid_code"},
        {400, R"({"code":"USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL"})", "email_taken"},
        {422, R"({"code":"USER_ALREADY_EXISTS"})", "email_taken"},
        {400, R"({"code":"Some_Mixed_CODE"})", "some_mixed_code"},
        {400, R"({"code":"invalid_email_or_password"})", "invalid_email_or_password"},
        {401, R"({"code":"INVALID_EMAIL_OR_PASSWORD"})", "invalid_credentials"},
        {401, R"({"code":"INVALID_PASSWORD"})", "invalid_credentials"},
        {404, R"({"code":"CREDENTIAL_ACCOUNT_NOT_FOUND"})", "invalid_credentials"},
        {400, R"({"code":"PASSWORD_TOO_LONG"})", "weak_password"},
        {400, R"({"code":"OTP_EXPIRED"})", "invalid_code"},
        {403, R"({"code":"TOO_MANY_ATTEMPTS"})", "invalid_code"},
        {400, R"({"message":"consent_required","code":"X"})", "consent_required"},
        {400, R"({"message":"Consent_Required"})", "http_400"},
        {400, R"({"code":""})", "http_400"},
        {401, R"({"code":""})", "unauthorized"},
        {401, "", "unauthorized"},
        {503, "<html>Service Unavailable</html>", "http_503"},
        {500, R"(["error"])", "http_500"},
        {404, R"({"code":7})", "http_404"},
        // A body with a repeated key does not read: it carries no code.
        {400, R"({"error":"a","error":"b"})", "http_400"},
        {401, R"({"code":"INVALID_OTP","code":"OTP_EXPIRED"})", "unauthorized"},
        {429, R"({"message":"x","message":"consent_required"})", "rate_limited"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(HTTPAuthTransport::errorCode(c.status, c.body), QString::fromUtf8(c.code));
    }
}

// The fallback is applied after the code has been worked out. INVALID_OTP first becomes
// invalid_code, which is known and stays; PASSKEY_NOT_FOUND becomes passkey_not_found, which is
// not, and gives way to invalid_passkey.
TEST(HTTPAuthErrorCodeTest, FallbackReplacesCodesOutsideTheKnownSet) {
    struct Case {
        int status;
        const char *body;
        // Code of the operation itself; nullopt keeps whatever code was worked out, as in
        // http_500.
        std::optional<QString> fallback;
        const char *code;
    };
    const QString passkey = QStringLiteral("invalid_passkey");
    const std::vector<Case> cases{
        {400, R"({"code":"INVALID_OTP"})", passkey, "invalid_code"},
        {400, R"({"code":"PASSKEY_NOT_FOUND"})", passkey, "invalid_passkey"},
        {400, R"({"code":"PASSKEY_NOT_FOUND"})", std::nullopt, "passkey_not_found"},
        {429, "", passkey, "rate_limited"},
        {401, "", passkey, "unauthorized"},
        {403, R"({"message":"consent_required"})", passkey, "consent_required"},
        {422, R"({"code":"USER_ALREADY_EXISTS"})", passkey, "email_taken"},
        {400, R"({"code":"PASSWORD_TOO_SHORT"})", passkey, "weak_password"},
        {500, "", passkey, "invalid_passkey"},
        {500, "", std::nullopt, "http_500"},
        {400, R"({"error":"Rate_Limited"})", passkey, "invalid_passkey"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(HTTPAuthTransport::failure(c.status, c.body, c.fallback),
                  (HQXAuthError{c.status, QString::fromUtf8(c.code)}));
    }
    // Guards the size of the set. A code added there would no longer be replaced by the fallback
    // of an operation, which changes what callers see.
    EXPECT_EQ(HTTPAuthTransport::known().size(), 7);
}

TEST(HTTPAuthRequestTest, HeadersOfAServiceRequest) {
    // The base has a port and a path but no final slash, so the joined address shows that the path
    // is kept and one slash is put in between.
    const auto built = HTTPAuthTransport::serviceRequest(
        QUrl("https://auth.example.org:8443/root"), "api/auth/sign-in/email", "POST",
        AuthPayload{{"email", "a@b"}}, QStringLiteral("t0k"),
        {{"x-consent-version", "v2"}, {"x-platform", ""}});
    ASSERT_TRUE(built);
    const QNetworkRequest &req = built->request;
    EXPECT_EQ(req.url(), QUrl("https://auth.example.org:8443/root/api/auth/sign-in/email"));
    // The origin is built from scheme and host only: the port 8443 and the path are dropped.
    EXPECT_EQ(req.rawHeader("origin"), "https://auth.example.org");
    EXPECT_EQ(req.rawHeader("authorization"), "Bearer t0k");
    EXPECT_EQ(req.rawHeader("content-type"), "application/json");
    EXPECT_EQ(req.rawHeader("x-consent-version"), "v2");
    // An extra header with an empty value is left out rather than sent empty.
    EXPECT_FALSE(req.hasRawHeader("x-platform"));
    // Qt counts this in milliseconds, so a stalled transfer is given up after 20 seconds.
    EXPECT_EQ(req.transferTimeout(), 20000);
    // Manual on both sides keeps Qt's cookie jar out: it neither adds cookies nor stores them.
    // Passkey cookies are passed along by hand, and a jar could mix in those of another exchange.
    EXPECT_EQ(req.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
              QNetworkRequest::Manual);
    EXPECT_EQ(req.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(),
              QNetworkRequest::Manual);
    EXPECT_EQ(built->body, R"({"email":"a@b"})");

    // No host: no origin; no body: no content type; no token: no bearer.
    const auto bare = HTTPAuthTransport::serviceRequest(
        QUrl("file:///srv/auth/"), "api/auth/get-session", "GET", std::nullopt, std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->request.url(), QUrl("file:///srv/auth/api/auth/get-session"));
    EXPECT_FALSE(bare->request.hasRawHeader("origin"));
    EXPECT_FALSE(bare->request.hasRawHeader("content-type"));
    EXPECT_FALSE(bare->request.hasRawHeader("authorization"));
    EXPECT_TRUE(bare->body.isEmpty());

    // A token that could split the header is not written into it.
    for (const char *token : {"t\r\nx-injected: 1", "t u", "t\t"}) {
        SCOPED_TRACE(token);
        const auto refused = HTTPAuthTransport::serviceRequest(
            QUrl("https://auth.example.org"), "api/auth/get-session", "GET", std::nullopt,
            QString::fromUtf8(token));
        ASSERT_TRUE(refused);
        // The request itself is still built; only the header is missing, so the server sees a call
        // without a token.
        EXPECT_FALSE(refused->request.hasRawHeader("authorization"));
    }
}

// The bytes 0xff 0xfe are not valid UTF-8, and the JSON library throws when asked to write them.
// The exception must not escape: it comes back as a failed result, and no request exists to be
// sent.
TEST(HTTPAuthRequestTest, PayloadThatCannotBeWrittenIsRefused) {
    const auto built = HTTPAuthTransport::serviceRequest(
        QUrl("https://auth.example.org"), "v1/account", "DELETE",
        AuthPayload{{"password", std::string("\xff\xfe")}}, QStringLiteral("t"));
    ASSERT_FALSE(built);
    // The pointer form of any_cast gives null on another type, so this checks that the original
    // exception is kept as the detail.
    EXPECT_NE(std::any_cast<nlohmann::json::type_error>(&built.error().detail), nullptr);
}

TEST(HTTPAuthRequestTest, GoogleTokenForm) {
    struct Case {
        const char *name;
        AuthPayload payload;
        std::optional<QString> secret;
        const char *form;
    };
    // The code gathers the characters that matter in a form. Space, plus, ampersand and equals
    // sign are escaped and the slash is not. The percent sign is escaped too, so %41 becomes %2541
    // and cannot be read back as the letter A. The nonce is no form field and must not show up.
    const AuthPayload full{{"code", "4/a+b c&d=e%41"},
                           {"code_verifier", "v-1"},
                           {"redirect_uri", "com.example.app:/oauth2redirect"},
                           {"client_id", "id.apps"},
                           {"nonce", "ignored"}};
    // In the last case three kinds of gap stay distinct: the number 5 and the absent client_id
    // give a bare name, while an empty text gives the name with an equals sign.
    const std::vector<Case> cases{
        {"every field", full, std::nullopt,
         "code=4/a%2Bb%20c%26d%3De%2541&code_verifier=v-1&redirect_uri=com.example.app:/"
         "oauth2redirect&client_id=id.apps&grant_type=authorization_code"},
        {"client secret after the client id", full, QStringLiteral("s+1"),
         "code=4/a%2Bb%20c%26d%3De%2541&code_verifier=v-1&redirect_uri=com.example.app:/"
         "oauth2redirect&client_id=id.apps&client_secret=s%2B1&grant_type=authorization_code"},
        {"missing and non-text fields are bare names",
         AuthPayload{{"code", "a+b"}, {"code_verifier", 5}, {"redirect_uri", ""}}, std::nullopt,
         "code=a%2Bb&code_verifier&redirect_uri=&client_id&grant_type=authorization_code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HTTPAuthTransport::googleTokenForm(c.payload, c.secret), QByteArray(c.form));
    }
}

// Only the name and value before the first semicolon are kept, and header names match in any case.
// A reply without cookies gives an empty text, whereas nullopt means the reply must be refused, so
// the two must not be merged.
TEST(HTTPAuthRequestTest, CookiesOfAReply) {
    using Headers = HTTPAuthTransport::HeaderList;
    struct Case {
        const char *name;
        Headers headers;
        std::optional<QString> cookies;
    };
    // Qt joins repeated Set-Cookie headers with a line break, so one value may hold several
    // cookies. One bad cookie refuses the lot: in the last case b=2 is fine, but a:b is not a
    // valid name.
    const std::vector<Case> cases{
        {"two headers in order",
         {{"Set-Cookie", "a=1; Path=/; HttpOnly"}, {"content-type", "x"}, {"set-cookie", "b=2"}},
         "a=1; b=2"},
        {"joined by a line break", {{"set-cookie", "b=2; Secure\na=1"}}, "b=2; a=1"},
        {"none", {{"content-type", "application/json"}}, ""},
        // Names and values that could split the "cookie" header sent back refuse the reply.
        {"a control character in a value", {{"set-cookie", "a=x\x01y; Path=/"}}, std::nullopt},
        {"a space inside a value", {{"set-cookie", "a=x y"}}, std::nullopt},
        {"a separator in a name", {{"set-cookie", "b=2\na:b=1"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HTTPAuthTransport::cookiesOf(c.headers), c.cookies);
    }
}

using HTTPAuthSessionTest = AuthTransportFixture;

// The token is looked for in the set-auth-token header, then at the top of the body, then inside
// session. A missing or non-text e-mail does not fail the session; it leaves the address empty.
TEST_F(HTTPAuthSessionTest, SessionRepliesTakeTheTokenFromHeaderBodyOrSession) {
    const json user{{"id", "u9"}};
    const json userWithEmail{{"id", "u9"}, {"email", "lan@example.org"}};
    struct Case {
        const char *name;
        testsupport::Reply reply;
        HQXAuthSession session;
    };
    const std::vector<Case> cases{
        {"header in upper case, body token ignored",
         jsonReply(200, {{"user", user}, {"token", "body-token"}}, {{"Set-Auth-Token", "hdr"}}),
         {"hdr", {"u9", ""}}},
        {"body token",
         jsonReply(200, {{"user", userWithEmail}, {"token", "body-token"}}),
         {"body-token", {"u9", "lan@example.org"}}},
        {"session token",
         jsonReply(201, {{"user", user}, {"session", {{"token", "inner"}}}}),
         {"inner", {"u9", ""}}},
        {"e-mail that is not text",
         jsonReply(200, {{"user", {{"id", "u9"}, {"email", 1}}}, {"token", "t"}}),
         {"t", {"u9", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auth.answer("api/auth/sign-in/email", c.reply);
        // The reply is canned, so the password can be left out of the payload.
        const auto result = run(transport().loginPassword(base(), {{"email", "lan@example.org"}}));
        ASSERT_TRUE(result) << result.error().describe();
        EXPECT_EQ(*result, c.session);
    }
}

// A session needs a user id and a token that can later be written into a bearer header. Line
// breaks, spaces and control characters such as 0x7f are therefore refused on arrival, wherever
// the token was found. A repeated key, even a nested one, makes the body unreadable. The error
// keeps the reply's success status, 200 or 201.
TEST_F(HTTPAuthSessionTest, SessionRepliesWithoutTokenOrUserFail) {
    struct Case {
        const char *name;
        testsupport::Reply reply;
        int status;
    };
    const std::vector<Case> cases{
        {"no user", jsonReply(200, {{"token", "t"}}), 200},
        {"user without id", jsonReply(200, {{"token", "t"}, {"user", {{"email", "e"}}}}), 200},
        {"empty token", jsonReply(201, {{"token", ""}, {"user", {{"id", "u"}}}}), 201},
        {"body not JSON", {200, "ok", "text/plain", {}}, 200},
        {"a repeated key",
         {200, R"({"token":"t","user":{"id":"u"},"user":{"id":"v"}})", "application/json", {}},
         200},
        {"a repeated key inside the user",
         {200, R"({"token":"t","user":{"id":"u","id":"v"}})", "application/json", {}},
         200},
        {"body token with a line break",
         jsonReply(200, {{"token", "t\r\nx-injected: 1"}, {"user", {{"id", "u"}}}}), 200},
        {"header token with a space",
         jsonReply(200, {{"user", {{"id", "u"}}}}, {{"set-auth-token", "t u"}}), 200},
        {"session token with a control character",
         jsonReply(200, {{"user", {{"id", "u"}}}, {"session", {{"token", "t\x7f"}}}}), 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auth.answer("api/auth/sign-in/email", c.reply);
        // The same reply is set for both endpoints, so one case covers an operation without a
        // fallback code and one with it.
        auth.answer("api/auth/passkey/verify-authentication", c.reply);
        EXPECT_EQ(errorOf(run(transport().loginPassword(base(), {}))),
                  (HQXAuthError{c.status, "bad_response"}));
        // An operation with a fallback code fails with it instead.
        EXPECT_EQ(errorOf(run(transport().loginPasskey(base(), {}))),
                  (HQXAuthError{c.status, "invalid_passkey"}));
    }
}

TEST_F(HTTPAuthSessionTest, RepliesPastTheCapAreCutOff) {
    // The cast comes before the shift, so the arithmetic is done in 64 bits. The server offers 1
    // GiB in steps of 1 MiB, far more than the cap.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    // The cap has to work from the bytes that arrive, not just from a size stated beforehand, so
    // both kinds of reply are tried.
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        testsupport::EndlessReply endless(huge, announce);
        // Seen before the client's own reader, which takes all there is.
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        EXPECT_EQ(errorOf(run(transport().loginPassword(endless.url("/auth"), {}))),
                  (HQXAuthError{200, "response_too_large"}));
        // The hook holds a reference to endless, which is destroyed at the end of this pass, so it
        // is cleared first.
        nam.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // The limits leave room for data already under way when the transfer is cut: two windows
        // of 1 MiB past the cap for bytes handed over, and four for bytes written.
        EXPECT_LE(endless.handed(), HTTPAuthTransport::kMaxReplyBytes + 2 * window);
        EXPECT_LT(endless.written(), HTTPAuthTransport::kMaxReplyBytes + 4 * window);
    }
}

// A number or an empty text produces no header. The values are read from the payload but not
// echoed: the first body is an empty object although consent, platform and email were given.
TEST_F(HTTPAuthSessionTest, ConsentHeadersOnlyFromTextValues) {
    auth.setTokenIn(testsupport::AuthServer::TokenIn::session);
    ASSERT_TRUE(run(transport().signInAnonymous(
        base(), {{"consent", "2024-05"}, {"platform", "linux"}, {"email", "x"}})));
    ASSERT_TRUE(run(transport().signInAnonymous(base(), {{"consent", 3}, {"platform", ""}})));
    // Stops here if a request is missing, since the checks below index into the list.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(request(0).header("x-consent-version"), "2024-05");
    EXPECT_EQ(request(0).header("x-platform"), "linux");
    // The test server's port is not part of the origin.
    EXPECT_EQ(request(0).header("origin"), "https://127.0.0.1");
    EXPECT_EQ(bodyOf(request(0)), json::object());
    EXPECT_FALSE(request(1).hasHeader("x-consent-version"));
    EXPECT_FALSE(request(1).hasHeader("x-platform"));
}

TEST_F(HTTPAuthSessionTest, NoConnectionIsANetworkError) {
    // Nothing is expected to listen on port 1, so the connection is refused without a reply.
    const QUrl closed("http://127.0.0.1:1");
    // Three operations with different results must all give the same network error, with no
    // fallback or HTTP code put in its place.
    EXPECT_EQ(errorOf(run(transport().loginPassword(closed, {}))), HQXAuthError::network());
    EXPECT_EQ(errorOf(run(transport().fetchMethods(closed, "t"))), HQXAuthError::network());
    EXPECT_EQ(errorOf(run(transport().sendEmailOTP(closed, "a@b"))), HQXAuthError::network());
    const auto result = run(transport().loginPassword(closed, {}));
    EXPECT_EQ(result.error().kind, foundation::ErrorKind::Network);
}

// A 200 reply to the lookup without a text user id means nobody is signed in, so its status is
// rewritten to 401. Real refusals keep their own status and code: FORBIDDEN with 403 becomes
// forbidden.
TEST_F(HTTPAuthSessionTest, CurrentSessionWithoutAUserIsUnauthorized) {
    struct Case {
        const char *name;
        testsupport::Reply reply;
        HQXAuthError error;
    };
    const std::vector<Case> cases{
        {"null body", jsonReply(200, nullptr), {401, "unauthorized"}},
        {"not JSON", {200, "<html/>", "text/html", {}}, {401, "unauthorized"}},
        {"user id a number", jsonReply(200, {{"user", {{"id", 4}}}}), {401, "unauthorized"}},
        {"refused", jsonReply(403, {{"code", "FORBIDDEN"}}), {403, "forbidden"}},
        {"rate limited", jsonReply(429, {{"error", "Chậm lại"}}), {429, "Chậm lại"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auth.answer("api/auth/get-session", c.reply);
        EXPECT_EQ(errorOf(run(transport().fetchMethods(base(), "t"))), c.error);
        // The first failing request ends the operation.
        EXPECT_EQ(paths(), QStringList{"GET api/auth/get-session"});
    }
}

} // namespace

namespace {

// An operation may be started from a thread other than the one that later waits for it, and
// several may share one const transport.
TEST_F(HTTPAuthSessionTest, OperationsMayStartOnAnotherThread) {
    auth.addAccount("lan@example.org", QStringLiteral("pw"));
    const HTTPAuthTransport shared = transport();
    // Sized up front and not grown afterwards, because each thread holds a reference to its own
    // element and writes the future there.
    std::vector<AuthFuture<HQXAuthSession>> futures(3);
    std::vector<std::thread> threads;
    for (auto &future : futures) {
        // The address is computed here on the test thread and copied into the closure, so the
        // fixture itself is not touched from the new threads. The transport is shared by reference
        // and outlives them, as they are joined below.
        threads.emplace_back([&future, &shared, url = base()] {
            future = shared.loginPassword(url, {{"email", "lan@example.org"}, {"password", "pw"}});
        });
    }
    // Joining comes before the futures are read; otherwise an element could be read while its
    // thread is still assigning it.
    for (auto &thread : threads)
        thread.join();
    for (auto &future : futures) {
        const auto session = run(future);
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_EQ(session->user.email, "lan@example.org");
    }
    // Three starts must give three separate requests, none lost or merged.
    EXPECT_EQ(server.count("/api/auth/sign-in/email"), 3);
}

} // namespace

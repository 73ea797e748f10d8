/*
 * Runs the transport's account operations against a local sign-in service and checks both ends:
 * the result the caller gets and the requests that reached the server. A test first sets up
 * accounts, codes or fixed replies, then waits for one operation at a time, so requests are logged
 * in a known order and can be picked by index. Clearing the log restarts that count. Failures are
 * compared as kit errors, except where the error has to come from reading or writing JSON.
 */
#include "AuthTransportFixture.h"

#include "Foundation/JsonRead.h"

using namespace hqxauthkit;
using hqxauthkit::testing::AuthTransportFixture;
using nlohmann::json;

namespace {

using HTTPAuthAccountTest = AuthTransportFixture;

TEST_F(HTTPAuthAccountTest, CodesForSignInAndResetShareOnePath) {
    ASSERT_TRUE(run(transport().sendEmailOTP(base(), "lan@example.org")));
    ASSERT_TRUE(run(transport().sendResetCode(base(), "lan@example.org")));
    EXPECT_EQ(paths(), (QStringList{"POST api/auth/email-otp/send-verification-otp",
                                    "POST api/auth/email-otp/send-verification-otp"}));
    // With one path for both operations, the type member alone tells the service what the code is
    // for.
    EXPECT_EQ(bodyOf(request(0)), (json{{"email", "lan@example.org"}, {"type", "sign-in"}}));
    EXPECT_EQ(bodyOf(request(1)),
              (json{{"email", "lan@example.org"}, {"type", "forget-password"}}));
    for (const auto &r : server.requests()) {
        EXPECT_EQ(r.header("content-type"), "application/json");
        // Asking for a code happens without a session, so neither a bearer token nor a cookie may
        // go along.
        EXPECT_FALSE(r.hasHeader("authorization"));
        EXPECT_FALSE(r.hasHeader("cookie"));
    }
    // This reply has an error text and no code. The text then serves as the code unchanged, even
    // though the status is 429.
    auth.answer("api/auth/email-otp/send-verification-otp", jsonReply(429, {{"error", "Đợi"}}));
    EXPECT_EQ(errorOf(run(transport().sendEmailOTP(base(), "x"))), (HQXAuthError{429, "Đợi"}));
}

TEST_F(HTTPAuthAccountTest, EmailCodeSignsInAndSendsTheCodeAsOtp) {
    auth.setEmailCode("lan@example.org", "123456");
    auth.requireConsent("2024-05");
    const AuthPayload payload{{"email", "lan@example.org"},
                              {"code", "123456"},
                              {"consent", "2024-05"},
                              {"platform", "linux"}};
    const auto session = run(transport().verifyEmailOTP(base(), payload, std::nullopt));
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.email, "lan@example.org");
    EXPECT_FALSE(session->token.isEmpty());
    // The whole body is compared, so of the four payload members just two may be in it, with code
    // renamed to otp. The platform travels in a header, as the next check shows.
    EXPECT_EQ(bodyOf(request(0)), (json{{"email", "lan@example.org"}, {"otp", "123456"}}));
    EXPECT_EQ(request(0).header("x-platform"), "linux");

    // A numeric code is not text: the service gets an empty one and refuses it.
    AuthPayload numeric = payload;
    numeric["code"] = 123456;
    EXPECT_EQ(errorOf(run(transport().verifyEmailOTP(base(), numeric, QStringLiteral("t")))),
              (HQXAuthError{400, "invalid_code"}));
    EXPECT_EQ(bodyOf(request(1))["otp"], "");
    // A token passed to the operation goes out as a bearer header, even though this is itself a
    // sign-in.
    EXPECT_EQ(request(1).header("authorization"), "Bearer t");

    // An outdated consent version.
    numeric["code"] = "123456";
    // The code is text again, which leaves the consent version as the value that gets refused.
    numeric["consent"] = "2019-01";
    EXPECT_EQ(errorOf(run(transport().verifyEmailOTP(base(), numeric, std::nullopt))),
              (HQXAuthError{403, "consent_required"}));
}

TEST_F(HTTPAuthAccountTest, PasswordSignInAndRegistration) {
    auth.addAccount("lan@example.org", QStringLiteral("correct horse"));
    const auto signedIn = run(transport().loginPassword(
        base(), {{"email", "lan@example.org"}, {"password", "correct horse"}}));
    ASSERT_TRUE(signedIn);
    // The service is new for each test, and the first account it creates gets the id u1.
    EXPECT_EQ(signedIn->user, (HQXAuthUser{"u1", "lan@example.org"}));
    EXPECT_EQ(errorOf(run(transport().loginPassword(
                  base(), {{"email", "lan@example.org"}, {"password", "wrong"}}))),
              (HQXAuthError{401, "invalid_credentials"}));

    const AuthPayload fresh{{"email", "mai@example.org"},
                            {"password", "long enough"},
                            {"consent", "2024-05"},
                            {"platform", "linux"}};
    const auto registered = run(transport().registerPassword(base(), fresh));
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->user.email, "mai@example.org");
    // Index 2, since the accepted and the refused sign-in above were requests 0 and 1.
    const auto &signUp = request(2);
    // The name is sent as an empty text although the payload has none. Consent version and
    // platform must not be in the body; they are checked as headers below.
    EXPECT_EQ(bodyOf(signUp),
              (json{{"email", "mai@example.org"}, {"password", "long enough"}, {"name", ""}}));
    EXPECT_EQ(signUp.header("x-consent-version"), "2024-05");
    EXPECT_EQ(signUp.header("x-platform"), "linux");

    // The same payload a second time: the address now belongs to an account.
    EXPECT_EQ(errorOf(run(transport().registerPassword(base(), fresh))),
              (HQXAuthError{422, "email_taken"}));
    AuthPayload weak = fresh;
    // A new address, so that the refusal is about the password and not about the address
    // registered above.
    weak["email"] = "hoa@example.org";
    weak["password"] = "short";
    EXPECT_EQ(errorOf(run(transport().registerPassword(base(), weak))),
              (HQXAuthError{400, "weak_password"}));
}

TEST_F(HTTPAuthAccountTest, PasswordResetEndsSignedInWithTheNewPassword) {
    const QString id = auth.addAccount("lan@example.org", QStringLiteral("old password"));
    auth.setEmailCode("lan@example.org", "654321");
    const auto session = run(transport().resetPassword(
        base(), {{"email", "lan@example.org"}, {"code", "654321"}, {"password", "new password"}}));
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.id, id);
    // One call makes two requests: the reset itself, then an ordinary password sign-in whose
    // session becomes the result. The order is fixed, since the sign-in needs the new password to
    // be in place.
    EXPECT_EQ(paths(), (QStringList{"POST api/auth/email-otp/reset-password",
                                    "POST api/auth/sign-in/email"}));
    EXPECT_EQ(
        bodyOf(request(0)),
        (json{{"email", "lan@example.org"}, {"otp", "654321"}, {"password", "new password"}}));
    // The code belongs to the reset alone and is not repeated in the sign-in.
    EXPECT_EQ(bodyOf(request(1)),
              (json{{"email", "lan@example.org"}, {"password", "new password"}}));
    // The reset replaced the password, so the old one is refused like any wrong one.
    EXPECT_EQ(errorOf(run(transport().loginPassword(
                  base(), {{"email", "lan@example.org"}, {"password", "old password"}}))),
              (HQXAuthError{401, "invalid_credentials"}));

    // A numeric code goes out unchanged; the refusal ends the operation.
    server.clearRequests();
    EXPECT_EQ(errorOf(run(transport().resetPassword(
                  base(), {{"email", "lan@example.org"}, {"code", 654321}, {"password", "x"}}))),
              (HQXAuthError{400, "invalid_code"}));
    // This differs from verifyEmailOTP, which puts an empty text in place of a numeric code.
    EXPECT_EQ(bodyOf(request(0))["otp"], 654321);
    // A refused reset must not be followed by the sign-in, so the log holds one request.
    EXPECT_EQ(server.requests().size(), 1u);

    // The reset succeeds but the sign-in that follows is refused.
    auth.answer("api/auth/sign-in/email", jsonReply(401, {{"code", "INVALID_EMAIL_OR_PASSWORD"}}));
    // Had the reset been refused, the result would be 400 with invalid_code; the 401 therefore
    // comes from the sign-in. A caller has to reckon with this: resetPassword can fail although
    // the password has already been changed. The service's INVALID_EMAIL_OR_PASSWORD arrives as
    // the kit's invalid_credentials.
    EXPECT_EQ(errorOf(run(transport().resetPassword(
                  base(), {{"email", "lan@example.org"}, {"code", "654321"}, {"password", "z"}}))),
              (HQXAuthError{401, "invalid_credentials"}));
}

TEST_F(HTTPAuthAccountTest, AnonymousAccountIsAPasskeyOnlyUser) {
    // The service now returns the token in the reply body. The lookup further down uses
    // session->token, so it depends on the token having been read from there.
    auth.setTokenIn(testsupport::AuthServer::TokenIn::body);
    const auto session = run(transport().signInAnonymous(base(), {{"platform", "linux"}}));
    ASSERT_TRUE(session);
    // The service gives such an account an address in the placeholder domain, which is what marks
    // it and why there is no address to display.
    EXPECT_TRUE(session->user.isAnonymousPasskey());
    EXPECT_EQ(session->user.displayEmail(), std::nullopt);

    const auto methods = run(transport().fetchMethods(base(), session->token));
    ASSERT_TRUE(methods);
    EXPECT_TRUE(methods->isAnonymous);
    EXPECT_FALSE(methods->hasPassword);
    EXPECT_EQ(methods->email, session->user.email);

    // Only a JSON Boolean marks the looked-up user anonymous; a missing e-mail reads as empty.
    auth.answer("api/auth/get-session",
                jsonReply(200, {{"user", {{"id", "u1"}, {"isAnonymous", "true"}}}}));
    // One of the three replies is replaced; the account list and the passkey list still come from
    // the service.
    const auto textFlag = run(transport().fetchMethods(base(), session->token));
    ASSERT_TRUE(textFlag);
    EXPECT_FALSE(textFlag->isAnonymous);
    EXPECT_EQ(textFlag->email, "");
}

TEST_F(HTTPAuthAccountTest, MethodsFromThreeRequests) {
    const QString id =
        auth.addAccount("lan@example.org", QStringLiteral("pw"), {"google", "apple", "google"});
    // The rows vary one thing at a time. The credential ID is credentialID where present and
    // otherwise id, so the first row gives cred-A and the second row-2. A name that is not text,
    // like 7, gives no label and does not fail the row.
    auth.account(id)->passkeys = json::parse(R"([
        {"id":"row-1","credentialID":"cred-A","name":"Laptop","createdAt":"2024-01-01T00:00:00.000Z"},
        {"id":"row-2","name":7,"createdAt":"2024-01-01T00:00:00Z"},
        {"credentialID":"cred-C","createdAt":"2024-01-01T07:00:01.999+07:00"},
        {"credentialID":"cred-D","createdAt":"1969-12-31T23:59:59.500Z"},
        {"credentialID":"cred-E","createdAt":1704067200}
    ])");
    const QString token = auth.signIn(id);
    const auto summary = run(transport().fetchMethods(base(), token));
    ASSERT_TRUE(summary) << summary.error().describe();
    // The lookup asks for the user first, then the accounts, then the passkeys. Later tests rely
    // on this order when they count requests after a failure.
    EXPECT_EQ(paths(), (QStringList{"GET api/auth/get-session", "GET api/auth/list-accounts",
                                    "GET api/auth/passkey/list-user-passkeys"}));
    for (const auto &r : server.requests())
        EXPECT_EQ(r.header("authorization"), "Bearer " + token.toUtf8());

    EXPECT_EQ(summary->email, "lan@example.org");
    EXPECT_FALSE(summary->isAnonymous);
    EXPECT_TRUE(summary->hasPassword);
    // Order and duplicates are kept. The password login does not appear among the providers; it
    // shows as hasPassword.
    EXPECT_EQ(summary->providers, (std::vector<QString>{"google", "apple", "google"}));
    // Times become whole seconds since 1970. For cred-C, 07:00:01.999 at +07:00 is 00:00:01.999
    // UTC, and dropping the fraction leaves 1704067201. Half a second before 1970 gives 0, not -1.
    // A time without a fraction, as in row-2, and a plain number, as in cred-E, are not read and
    // also give 0.
    const std::vector<HQXPasskeyRecord> expected{
        {"cred-A", QStringLiteral("Laptop"), 1704067200, std::nullopt},
        {"row-2", std::nullopt, 0, std::nullopt},
        {"cred-C", std::nullopt, 1704067201, std::nullopt},
        {"cred-D", std::nullopt, 0, std::nullopt},
        {"cred-E", std::nullopt, 0, std::nullopt},
    };
    EXPECT_EQ(summary->passkeys, expected);
}

TEST_F(HTTPAuthAccountTest, MethodsFromOddLists) {
    const QString id = auth.addAccount("lan@example.org", std::nullopt);
    const QString token = auth.signIn(id);
    struct Case {
        const char *name;
        testsupport::Reply accounts;
        testsupport::Reply passkeys;
        bool hasPassword;
        std::vector<QString> providers;
        size_t passkeyCount;
    };
    // These lists are valid JSON of an unexpected shape, and none of them fails the lookup. An
    // object in place of a list counts as empty. A single element that is not an object empties
    // its whole list, so google and the passkey p are lost too. An account without a provider is
    // skipped alone, and "credential" sets hasPassword, even twice, without being listed.
    const std::vector<Case> cases{
        {"object instead of a list",
         jsonReply(200, {{"providerId", "credential"}}),
         jsonReply(200, json::array()),
         false,
         {},
         0},
        {"one element not an object",
         jsonReply(200, json::parse(R"([{"providerId":"google"},"credential"])")),
         jsonReply(200, json::parse(R"([{"id":"p"},5])")),
         false,
         {},
         0},
        {"accounts without a provider skipped",
         jsonReply(200, json::parse(R"([{"accountId":"x"},{"providerId":"credential"},
                                        {"providerId":"credential"},{"providerId":"github"}])")),
         jsonReply(200, json::parse(R"([{"id":"p"}])")),
         true,
         {"github"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed reply stays until the next one for the same path, so each round has to set both
        // lists anew.
        auth.answer("api/auth/list-accounts", c.accounts);
        auth.answer("api/auth/passkey/list-user-passkeys", c.passkeys);
        const auto summary = run(transport().fetchMethods(base(), token));
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->hasPassword, c.hasPassword);
        EXPECT_EQ(summary->providers, c.providers);
        EXPECT_EQ(summary->passkeys.size(), c.passkeyCount);
    }

    // A list that is not JSON fails with the JSON reader's error, not a kit error.
    auth.answer("api/auth/list-accounts", {200, "[{", "application/json", {}});
    server.clearRequests();
    const auto broken = run(transport().fetchMethods(base(), token));
    ASSERT_FALSE(broken);
    EXPECT_EQ(HQXAuthError::of(broken.error()), std::nullopt);
    EXPECT_NE(std::any_cast<foundation::json::ReadError>(&broken.error().detail), nullptr);
    // The session and the account list were requested; once the account list cannot be read, the
    // passkey list is not asked for.
    EXPECT_EQ(server.requests().size(), 2u);

    // The kit has no use for the code "X", so the status decides, and 429 becomes rate_limited.
    auth.answer("api/auth/list-accounts", jsonReply(429, {{"code", "X"}}));
    EXPECT_EQ(errorOf(run(transport().fetchMethods(base(), token))),
              (HQXAuthError{429, "rate_limited"}));
}

TEST_F(HTTPAuthAccountTest, AccountDeletion) {
    auth.addAccount("lan@example.org", QStringLiteral("pw"));
    auth.setTokenIn(testsupport::AuthServer::TokenIn::body);
    const auto anonymous = run(transport().signInAnonymous(base(), {}));
    ASSERT_TRUE(anonymous);
    // Drops the anonymous sign-in from the log, so that the next request has index 0.
    server.clearRequests();

    ASSERT_TRUE(run(transport().sendDeleteOTP(base(), anonymous->token)));
    const auto &send = request(0);
    EXPECT_EQ(send.method, "POST");
    // The deletion operations use paths under /v1, not the api/auth paths of the other operations.
    EXPECT_EQ(send.path, "/v1/auth/delete/send");
    EXPECT_TRUE(send.body.isEmpty());
    // There is no body, so no content type may be announced either.
    EXPECT_FALSE(send.hasHeader("content-type"));
    EXPECT_EQ(send.header("authorization"), "Bearer " + anonymous->token.toUtf8());

    // An empty payload is still sent. It is the service that asks for a confirmation, and its
    // refusal arrives as a kit error.
    EXPECT_EQ(errorOf(run(transport().deleteAccount(base(), {}, anonymous->token))),
              (HQXAuthError{400, "confirmation_required"}));
    // An account without a password confirms through this flag; it goes out as a JSON Boolean in
    // the body of the DELETE request.
    ASSERT_TRUE(
        run(transport().deleteAccount(base(), {{"confirm_anonymous", true}}, anonymous->token)));
    const auto &erase = server.requests().back();
    EXPECT_EQ(erase.method, "DELETE");
    EXPECT_EQ(erase.path, "/v1/account");
    EXPECT_EQ(bodyOf(erase), (json{{"confirm_anonymous", true}}));
    EXPECT_TRUE(auth.deleted(anonymous->user.id));
    // Deleting the account also ends its session: the token that worked at the start of the test
    // is refused now.
    EXPECT_EQ(errorOf(run(transport().sendDeleteOTP(base(), anonymous->token))),
              (HQXAuthError{401, "unauthorized"}));

    // A payload that cannot be written sends nothing.
    server.clearRequests();
    // The byte c3 opens a two-byte UTF-8 sequence, and nothing follows it, so the JSON writer
    // cannot write the text. The failure comes before a request is made and is not a kit error,
    // which lets a caller tell it from a refusal by the service.
    const auto unwritable =
        run(transport().deleteAccount(base(), {{"password", std::string("\xc3")}}, "t"));
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(HQXAuthError::of(unwritable.error()), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace

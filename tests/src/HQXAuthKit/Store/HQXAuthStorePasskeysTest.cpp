// The store's passkey flows: registration for a new passkey-only account or a signed-in user,
// sign-in with an existing passkey by the user or silently once per run, and the prompt flags.
#include "StoreFixture.h"

#include <QSignalSpy>

using namespace hqxauthkit;
using hqxauthkit::testing::ConfigurationOptions;
using hqxauthkit::testing::StoreFixture;
using nlohmann::json;

namespace {

using MaybeSession = std::optional<HQXAuthSession>;

// Both payloads name "cred-1", the credential that accountWithPasskey() stores, so the service can
// match kAssertion to that account. Tests that need an unknown passkey use "cred-x" instead.
const PasskeyRegistrationPayload kRegistration{"cred-1", "attestation", "client-data"};
const PasskeyAssertionPayload kAssertion{"cred-1", "authenticator", "client-data", "signature"};
// The cookies of the local service's challenges, handed back as the challenge id.
const std::string kChallengeId = "a=1; b=2";

class HQXAuthStorePasskeysTest : public StoreFixture {
protected:
    // An account holding the passkey "cred-1"; gives its id.
    QString accountWithPasskey(const QString &email) {
        // The account has no password.
        const QString id = auth.addAccount(email, std::nullopt);
        auth.account(id)->passkeys.push_back({{"id", "pk-1"}, {"credentialID", "cred-1"}});
        return id;
    }
};

// The flow makes an anonymous account, asks for a challenge with that account's token, lets the
// platform create the passkey and then registers it with the same token. The passkey thus lands on
// the account just made, and the returned session belongs to it.
TEST_F(HQXAuthStorePasskeysTest, CreatingAPasskeyAccountRegistersOnTheAnonymousAccount) {
    configure();
    // The coordinator hands out queued answers. With an empty queue it behaves as if the user had
    // closed the dialog, so a test that expects success must queue an answer first.
    coordinator->registrationAnswers.push_back(kRegistration);
    auto pending = store->createPasskeyAccount(std::nullopt);
    EXPECT_TRUE(store->isBusy());
    const auto session = run(pending);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_FALSE(store->isBusy());
    EXPECT_TRUE(session->user.isAnonymousPasskey());

    ASSERT_EQ(operations(),
              (QStringList{"signInAnonymous", "fetchPasskeyChallenge", "registerPasskey"}));
    EXPECT_EQ(json(call(0).payload), (json{{"platform", "linux"}, {"consent", "2024-05"}}));
    // Kept to show further down that registration runs under the same token as the challenge.
    const Token anonymous = call(1).token;
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(json(call(1).payload), (json{{"mode", "register"}}));
    // With no address to show, the passkey is named after the application with "Passkey" added.
    EXPECT_EQ(coordinator->calls, QStringList{"register localhost cmVnaXN0ZXI Quenwick Passkey"});
    // The service's user handle "h-u1", read as base64url.
    EXPECT_EQ(coordinator->userIDs, std::vector{QByteArray::fromBase64("h+u1")});
    // Platform and consent are missing here because they already went out with the anonymous
    // sign-in, and no label was given. Enrolment of a signed-in user has no such first call and
    // sends them with the registration itself.
    EXPECT_EQ(json(call(2).payload), (json{{"challenge_id", kChallengeId},
                                           {"credential_id", "cred-1"},
                                           {"attestation_object", "attestation"},
                                           {"client_data_json", "client-data"}}));
    EXPECT_EQ(call(2).token, anonymous);
    EXPECT_EQ(auth.account(session->user.id)->passkeys.size(), 1u);

    // A successful registration sets the prompt flag, so the user is not offered a passkey right
    // after making one.
    EXPECT_TRUE(prompted(session->user.id));
    EXPECT_FALSE(store->shouldOfferPasskeySave(*session));
}

TEST_F(HQXAuthStorePasskeysTest, EnrolmentNamesTheUserByAddressOrByTheApplication) {
    configure();
    // An address of this form stands for an account without a real one. Showing it in the
    // platform's dialog would tell the user nothing, so the application's name is expected
    // instead.
    const QString placeholder = QStringLiteral("temp-9@passkey.quenwick.invalid");
    for (const QString &email : {QStringLiteral("lan@example.org"), placeholder}) {
        SCOPED_TRACE(email.toStdString());
        // Both records are emptied for each address, so that index 0 and the whole-list
        // comparisons refer to the current round.
        transport->calls->clear();
        coordinator->calls.clear();
        const QString id = auth.addAccount(email, std::nullopt);
        const QString token = auth.signIn(id);
        coordinator->registrationAnswers.push_back(kRegistration);
        const auto session = run(store->enrollPasskeyForSignedInUser(
            {id, email}, token, QStringLiteral("Máy tính xách tay")));
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_EQ(session->user.id, id);
        EXPECT_EQ(coordinator->calls,
                  QStringList{QStringLiteral("register localhost cmVnaXN0ZXI ") +
                              (email == placeholder ? QStringLiteral("Quenwick") : email)});
        // No anonymous sign-in takes place: the caller's token is used for both requests, and the
        // session keeps the same user id.
        ASSERT_EQ(operations(), (QStringList{"fetchPasskeyChallenge", "registerPasskey"}));
        EXPECT_EQ(call(0).token, token);
        EXPECT_EQ(json(call(1).payload), (json{{"challenge_id", kChallengeId},
                                               {"credential_id", "cred-1"},
                                               {"attestation_object", "attestation"},
                                               {"client_data_json", "client-data"},
                                               {"platform", "linux"},
                                               {"consent", "2024-05"},
                                               {"label", "Máy tính xách tay"}}));
        EXPECT_EQ(call(1).token, token);
        // The label sent with the registration becomes the passkey's name on the service.
        EXPECT_EQ(auth.account(id)->passkeys.at(0).at("name"), "Máy tính xách tay");
        EXPECT_TRUE(prompted(id));
    }
}

TEST_F(HQXAuthStorePasskeysTest, UserHandleBytesFallBackToTheAccountId) {
    configure();
    const QString id = auth.addAccount(QStringLiteral("lan@example.org"), std::nullopt);
    const QString token = auth.signIn(id);
    // In the first row "-" becomes "+" and "_" becomes "/", and three characters need one "=" to
    // fill a group of four, which gives "+/8=". In the other rows a handle that is missing,
    // invalid or empty is replaced by the UTF-8 bytes of the account id.
    const std::vector<std::tuple<const char *, json, QByteArray>> cases{
        {"base64url needing padding", {{"id", "-_8"}}, QByteArray::fromBase64("+/8=")},
        {"no user handle", json(), id.toUtf8()},
        {"not base64", {{"id", "*?"}}, id.toUtf8()},
        {"empty", {{"id", ""}}, id.toUtf8()},
    };
    for (const auto &[name, user, expected] : cases) {
        SCOPED_TRACE(name);
        json options{{"challenge", "cmVnaXN0ZXI"}, {"rp", {{"id", "localhost"}}}};
        // A null row leaves the "user" member out of the options altogether instead of sending it
        // as null.
        if (!user.is_null())
            options["user"] = user;
        auth.answer("api/auth/passkey/generate-register-options",
                    {200, QByteArray::fromStdString(options.dump()), "application/json", {}});
        coordinator->userIDs.clear();
        // The user closes the platform's dialog.
        EXPECT_EQ(errorOf(run(store->enrollPasskeyForSignedInUser({id, "lan@example.org"}, token,
                                                                  std::nullopt))),
                  HQXAuthError::cancelled());
        // The handle is recorded before the dialog's outcome is known, so it can be checked
        // although every round ends in a cancellation.
        EXPECT_EQ(coordinator->userIDs, std::vector{expected});
    }
    // Closing the dialog is the user's choice and not an error: no message appears, and the prompt
    // flag stays unset so that the offer can be made again.
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_FALSE(prompted(id));
}

TEST_F(HQXAuthStorePasskeysTest, RegistrationFailures) {
    configure();
    store->setErrorMessage(QStringLiteral("old"));
    // Cancelled after the anonymous account was made: it stays on the service.
    EXPECT_EQ(errorOf(run(store->createPasskeyAccount(std::nullopt))), HQXAuthError::cancelled());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_FALSE(store->isBusy());
    EXPECT_NE(auth.account("u1"), nullptr);
    EXPECT_FALSE(prompted("u1"));

    // The service refuses the attestation.
    coordinator->registrationAnswers.push_back(PasskeyRegistrationPayload{"cred-1", "", "cd"});
    // The empty attestation object makes the service answer 400. This attempt makes a second
    // anonymous account, which is why the prompt flag is checked for "u2" and not for "u1".
    const auto refused = run(store->createPasskeyAccount(std::nullopt));
    EXPECT_EQ(errorOf(refused).status, 400);
    EXPECT_EQ(store->errorMessage(), HQXAuthError::of(refused.error())->errorDescription());
    EXPECT_FALSE(store->isBusy());
    EXPECT_FALSE(prompted("u2"));
}

// Without platform passkeys no anonymous account is made: the service is never asked.
TEST_F(HQXAuthStorePasskeysTest, CreatingAPasskeyAccountWithoutPasskeysMakesNoAccount) {
    configure();
    coordinator->passkeys = false;
    // An answer is ready on purpose: the failure can then come only from the missing platform
    // support and not from an empty queue.
    coordinator->registrationAnswers.push_back(kRegistration);
    const auto result = run(store->createPasskeyAccount(std::nullopt));
    // Status 0 goes with an error raised before any request was made.
    EXPECT_EQ(errorOf(result), (HQXAuthError{0, "unavailable"}));
    EXPECT_TRUE(operations().isEmpty()) << operations().join(", ").toStdString();
    EXPECT_TRUE(coordinator->calls.isEmpty());
    EXPECT_EQ(auth.account("u1"), nullptr);
    EXPECT_FALSE(store->isBusy());
}

TEST_F(HQXAuthStorePasskeysTest, SignInWithAnExistingPasskey) {
    configure();
    const QString id = accountWithPasskey(QStringLiteral("lan@example.org"));
    store->setErrorMessage(QStringLiteral("old"));
    coordinator->assertionAnswers.push_back(kAssertion);
    auto pending = store->signInWithExistingPasskey();
    EXPECT_TRUE(store->isBusy());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    const auto session = run(pending);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_EQ(session->user.id, id);
    EXPECT_FALSE(store->isBusy());
    // The last word tells the two kinds of sign-in apart: "-" when the user asked for it,
    // "immediate" for the automatic attempt.
    EXPECT_EQ(coordinator->calls, QStringList{"authenticate localhost c2lnbi1pbg -"});
    ASSERT_EQ(operations(), (QStringList{"fetchPasskeyChallenge", "loginPasskey"}));
    EXPECT_EQ(json(call(0).payload), (json{{"mode", "authenticate"}}));
    // Nobody is signed in yet, so the challenge is requested without a token.
    EXPECT_EQ(call(0).token, std::nullopt);
    EXPECT_EQ(json(call(1).payload), (json{{"challenge_id", kChallengeId},
                                           {"credential_id", "cred-1"},
                                           {"authenticator_data", "authenticator"},
                                           {"client_data_json", "client-data"},
                                           {"signature", "signature"}}));
}

// The caller gets the same cancelled error whatever went wrong, so the shown message is the only
// thing that tells the cases apart. It stays empty when the device gave no passkey and names the
// reason when the service refused.
TEST_F(HQXAuthStorePasskeysTest, ASignInWithoutASessionFailsCancelledWithTheReasonShown) {
    configure();
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::optional<QString> message;
    };
    // A queued nullopt means that the device holds no passkey, while an empty queue means that the
    // dialog was closed. Each row arranges only what its own attempt uses up.
    const std::vector<Case> cases{
        {"no passkey on the device", [&] { coordinator->assertionAnswers.push_back(std::nullopt); },
         std::nullopt},
        {"dialog closed", [] {}, std::nullopt},
        {"unknown passkey",
         [&] {
             coordinator->assertionAnswers.push_back(
                 PasskeyAssertionPayload{"cred-x", "a", "c", "s"});
         },
         text("invalid_passkey")},
        {"challenge refused",
         [&] {
             auth.answer("api/auth/passkey/generate-authenticate-options",
                         {500, "{}", "application/json", {}});
         },
         text("invalid_challenge")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        store->setErrorMessage(QStringLiteral("old"));
        EXPECT_EQ(errorOf(run(store->signInWithExistingPasskey())), HQXAuthError::cancelled());
        EXPECT_FALSE(store->isBusy());
        EXPECT_EQ(store->errorMessage(), c.message);
    }
}

// The automatic attempt works in the background: whether it succeeds, is skipped or fails, it
// leaves the busy flag and the message already shown untouched.
TEST_F(HQXAuthStorePasskeysTest, TheAutomaticSignInRunsOncePerRunUnlessForced) {
    configure();
    const QString id = accountWithPasskey(QStringLiteral("lan@example.org"));
    store->setErrorMessage(QStringLiteral("kept"));
    QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);

    coordinator->assertionAnswers.push_back(kAssertion);
    // The result has two layers. The outer one holds a value or an error, the inner one a session
    // or nothing; a skipped or failed attempt gives a value with nothing in it, not an error.
    const auto first = run(store->tryAutoPasskeySignIn(false));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->user.id, id);
    EXPECT_TRUE(store->didAttemptAutoPasskeyThisLaunch());
    EXPECT_EQ(coordinator->calls, QStringList{"authenticate localhost c2lnbi1pbg immediate"});

    // This answer would sign the user in if it were asked for, so the empty result and the
    // unchanged call count show that the second run stops before the coordinator.
    coordinator->assertionAnswers.push_back(kAssertion);
    const auto second = run(store->tryAutoPasskeySignIn(false));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(coordinator->calls.size(), 1);

    // Forced, it tries again; its failure stays silent.
    coordinator->assertionAnswers.clear();
    // The answer left over from the skipped run had to be dropped first; otherwise the forced run
    // would take it and sign in.
    coordinator->assertionAnswers.push_back(PasskeyAssertionPayload{"cred-x", "a", "c", "s"});
    const auto forced = run(store->tryAutoPasskeySignIn(true));
    ASSERT_TRUE(forced);
    EXPECT_EQ(*forced, std::nullopt);
    EXPECT_EQ(coordinator->calls.size(), 2);

    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(store->errorMessage(), "kept");
}

// The flag records that an attempt was made, not that it succeeded, so a device without passkeys
// is asked once and then left alone for the rest of the run.
TEST_F(HQXAuthStorePasskeysTest, AFailedFirstAutomaticAttemptStillCounts) {
    configure();
    // Nothing on the device.
    coordinator->assertionAnswers.push_back(std::nullopt);
    EXPECT_EQ(*run(store->tryAutoPasskeySignIn(false)), std::nullopt);
    EXPECT_EQ(*run(store->tryAutoPasskeySignIn(false)), std::nullopt);
    // The second result would be empty either way, as no answer is left, so only the call count
    // proves that it was skipped.
    EXPECT_EQ(coordinator->calls.size(), 1);
    EXPECT_TRUE(store->didAttemptAutoPasskeyThisLaunch());
}

TEST_F(HQXAuthStorePasskeysTest, TheAutomaticSignInNeverRunsWhenTurnedOff) {
    ConfigurationOptions off;
    off.enablePasskeyAutoPrompt = false;
    configure(off);
    coordinator->assertionAnswers.push_back(kAssertion);
    // Forcing lifts the once-per-run limit but not the configuration switch. The run ends before
    // the attempt is recorded and before the platform or the service is contacted.
    EXPECT_EQ(*run(store->tryAutoPasskeySignIn(true)), std::nullopt);
    EXPECT_FALSE(store->didAttemptAutoPasskeyThisLaunch());
    EXPECT_TRUE(coordinator->calls.isEmpty());
    EXPECT_TRUE(server.requests().empty());
}

// The offer needs a configured store, the option turned on and no prompt flag for that user; the
// test takes away one of these at a time.
TEST_F(HQXAuthStorePasskeysTest, ThePasskeySaveOfferFollowsThePromptFlag) {
    const HQXAuthSession seen{"tok", {"u7", "lan@example.org"}};
    const HQXAuthSession other{"tok", {"u8", "mai@example.org"}};
    EXPECT_FALSE(store->shouldOfferPasskeySave(seen)); // not configured

    configure();
    EXPECT_TRUE(store->shouldOfferPasskeySave(seen));
    store->markPasskeyPromptSkipped("u7");
    EXPECT_FALSE(store->shouldOfferPasskeySave(seen));
    EXPECT_TRUE(store->shouldOfferPasskeySave(other));
    // The key ends in the user id, so skipping the prompt for u7 leaves the offer for u8 in place.
    EXPECT_EQ(defaults.value("hqx.auth.passkey_prompted.u7"), true);

    ConfigurationOptions off;
    off.offerPasskeyAfterLogin = false;
    configure(off);
    // Asked for u8, whose flag was not set, so the refusal can come only from the option.
    EXPECT_FALSE(store->shouldOfferPasskeySave(other));
}

} // namespace

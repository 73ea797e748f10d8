// The store's state, configuration, busy wrapper and e-mail flows.
#include "StoreFixture.h"

#include "HQXAuthKit/AuthLocalization.h"

#include <QSignalSpy>

using namespace hqxauthkit;
using hqxauthkit::testing::ConfigurationOptions;
using hqxauthkit::testing::StoreFixture;
using nlohmann::json;

namespace {

using Session = foundation::Result<HQXAuthSession>;

// Adds nothing to the fixture. GoogleTest builds a new fixture for each test, so a store begins
// unconfigured and a test that needs a working flow has to call configure() first.
class HQXAuthStoreTest : public StoreFixture {};

TEST_F(HQXAuthStoreTest, StartsIdleAndUnconfigured) {
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(store->configuration(), nullptr);
    EXPECT_EQ(store->methodsSummary(), std::nullopt);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_EQ(store->infoMessage(), std::nullopt);
    EXPECT_FALSE(store->didAttemptAutoPasskeyThisLaunch());
    // Set after the store was built and to opposite values, so the answers must be read from the
    // coordinator at the time of the call, and swapping the two would fail.
    coordinator->apple = true;
    coordinator->passkeys = false;
    EXPECT_TRUE(store->appleAvailable());
    EXPECT_FALSE(store->passkeysAvailable());
}

TEST_F(HQXAuthStoreTest, WithoutACoordinatorThePlatformsAnswers) {
    HQXAuthStore own(transport, nullptr, &defaults);
    EXPECT_FALSE(own.appleAvailable());
    EXPECT_FALSE(own.passkeysAvailable());
    // One instance for the whole process, unlike the fixture's store. The check below that it has
    // no configuration holds as long as no other test in the same run configures it.
    HQXAuthStore &shared = HQXAuthStore::shared();
    EXPECT_EQ(&shared, &HQXAuthStore::shared());
    EXPECT_EQ(shared.configuration(), nullptr);
    EXPECT_FALSE(shared.passkeysAvailable());
}

TEST_F(HQXAuthStoreTest, EveryFlowBeforeConfigureFailsWithoutTouchingState) {
    store->setErrorMessage(QStringLiteral("earlier"));
    QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);
    const HQXAuthUser user{"u1", "lan@example.org"};
    // Wrapped in functions so that a flow starts inside the loop, under its own trace name, and
    // not while the table is being built.
    const std::vector<std::pair<const char *, std::function<HQXAuthError()>>> flows{
        {"sendEmailOTP", [&] { return errorOf(run(store->sendEmailOTP("a@b.co"))); }},
        {"verifyEmailOTP", [&] { return errorOf(run(store->verifyEmailOTP("a@b.co", "1", {}))); }},
        {"loginWithPassword",
         [&] { return errorOf(run(store->loginWithPassword("a@b.co", "pw"))); }},
        {"registerWithPassword",
         [&] { return errorOf(run(store->registerWithPassword("a@b.co", "pw"))); }},
        {"sendResetCode", [&] { return errorOf(run(store->sendResetCode("a@b.co"))); }},
        {"resetPassword", [&] { return errorOf(run(store->resetPassword("a@b.co", "1", "pw"))); }},
        {"signInWithApple", [&] { return errorOf(run(store->signInWithApple({}))); }},
        {"signInWithGoogle", [&] { return errorOf(run(store->signInWithGoogle({}))); }},
        {"createPasskeyAccount", [&] { return errorOf(run(store->createPasskeyAccount({}))); }},
        {"enrollPasskeyForSignedInUser",
         [&] { return errorOf(run(store->enrollPasskeyForSignedInUser(user, "tok", {}))); }},
        {"sendDeleteOTP", [&] { return errorOf(run(store->sendDeleteOTP("tok"))); }},
        {"deleteAccount",
         [&] { return errorOf(run(store->deleteAccount("tok", "pw", {}, false))); }},
    };
    for (const auto &[name, flow] : flows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(flow(), (HQXAuthError{0, "not_configured"}));
        EXPECT_FALSE(store->isBusy());
        // The message set at the top has to survive, since a flow refused for want of a
        // configuration does not go through the step that clears it.
        EXPECT_EQ(store->errorMessage(), "earlier");
    }

    // The passkey sign-ins and the methods refresh have no error of their own for it.
    EXPECT_EQ(errorOf(run(store->signInWithExistingPasskey())), HQXAuthError::cancelled());
    const auto automatic = run(store->tryAutoPasskeySignIn(true));
    ASSERT_TRUE(automatic);
    // Success with an empty value means that no sign-in took place; it is neither an error nor a
    // cancellation.
    EXPECT_EQ(*automatic, std::nullopt);
    // A try before configure() does not use up the one recorded for this launch, so the flag must
    // still be false.
    EXPECT_FALSE(store->didAttemptAutoPasskeyThisLaunch());
    testsupport::await(store->refreshMethods("tok"));
    EXPECT_FALSE(store->shouldOfferPasskeySave({"tok", user}));

    // The spy has been listening since before the first flow, so even a short switch on and off in
    // any of them would be counted.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(store->errorMessage(), "earlier");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(coordinator->calls.isEmpty());
}

TEST_F(HQXAuthStoreTest, EmailFlowsSendTheirPayloadsUnderTheBusyFlag) {
    configure();
    // The code is registered with its leading space and the verifyEmailOTP row sends it the same
    // way, so trimming anywhere in the store would show in the recorded payload.
    auth.setEmailCode("lan@example.org", " 123456");
    auth.addAccount("mai@example.org", QStringLiteral("hunter22"));
    auth.addAccount("hoa@example.org", QStringLiteral("old-password"));
    auth.setEmailCode("hoa@example.org", "654321");

    struct Case {
        const char *name;
        // Flows with and without a session are brought to one type, so a single loop can check
        // them all; an empty optional stands for a flow that succeeds without a session.
        std::function<foundation::Result<std::optional<HQXAuthSession>>()> start;
        // The name of the transport method, which may differ from the store's: loginWithPassword
        // arrives as loginPassword.
        QString operation;
        AuthPayload payload;
        QString signedInAs; // empty: the flow gives no session
    };
    // The flow is already running when its future is passed in. The returned function first checks
    // that the store is busy and then waits for the end, so nothing may await the future before
    // it.
    auto session = [this](QFuture<Session> future) {
        return [this, future]() -> foundation::Result<std::optional<HQXAuthSession>> {
            EXPECT_TRUE(store->isBusy());
            const auto result = run(future);
            if (!result)
                return tl::unexpected(result.error());
            return std::optional(*result);
        };
    };
    // The same for flows that give no value: success becomes an empty optional and an error is
    // passed on as it is.
    auto nothing = [this](QFuture<foundation::Result<void>> future) {
        return [this, future]() -> foundation::Result<std::optional<HQXAuthSession>> {
            EXPECT_TRUE(store->isBusy());
            const auto result = run(future);
            if (!result)
                return tl::unexpected(result.error());
            return std::nullopt;
        };
    };
    // Each flow starts when its row is built, one after another; addresses, codes and
    // passwords travel as given.
    std::vector<std::function<Case()>> rows{
        [&] {
            return Case{"sendEmailOTP",
                        nothing(store->sendEmailOTP(" Lan@Example.org")),
                        "sendEmailOTP",
                        {{"email", " Lan@Example.org"}},
                        {}};
        },
        [&] {
            return Case{"verifyEmailOTP",
                        session(store->verifyEmailOTP("lan@example.org", " 123456", {})),
                        "verifyEmailOTP",
                        {{"email", "lan@example.org"},
                         {"code", " 123456"},
                         {"platform", "linux"},
                         {"consent", "2024-05"}},
                        "lan@example.org"};
        },
        [&] {
            return Case{"loginWithPassword",
                        session(store->loginWithPassword("mai@example.org", "hunter22")),
                        "loginPassword",
                        {{"email", "mai@example.org"}, {"password", "hunter22"}},
                        "mai@example.org"};
        },
        [&] {
            // Registration sends consent and platform along with the credentials, whereas the
            // login above sends the address and password alone.
            return Case{"registerWithPassword",
                        session(store->registerWithPassword("new@example.org", "long enough")),
                        "registerPassword",
                        {{"email", "new@example.org"},
                         {"password", "long enough"},
                         {"consent", "2024-05"},
                         {"platform", "linux"}},
                        "new@example.org"};
        },
        [&] {
            return Case{"sendResetCode",
                        nothing(store->sendResetCode("hoa@example.org")),
                        "sendResetCode",
                        {{"email", "hoa@example.org"}},
                        {}};
        },
        [&] {
            return Case{
                "resetPassword",
                session(store->resetPassword("hoa@example.org", "654321", "new password")),
                "resetPassword",
                {{"email", "hoa@example.org"}, {"code", "654321"}, {"password", "new password"}},
                "hoa@example.org"};
        },
    };
    for (const auto &row : rows) {
        // Emptied for each row, so that operations() and call(0) below speak of this row's flow
        // and not of an earlier one.
        transport->calls->clear();
        // Both messages are set before the row is built, because building it starts the flow. The
        // error must then be gone at once, while the info text has to last through the whole flow.
        store->setErrorMessage(QStringLiteral("old"));
        store->setInfoMessage(QStringLiteral("Đã gửi mã."));
        const Case c = row();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->errorMessage(), std::nullopt); // cleared as the flow starts
        const auto result = c.start();
        ASSERT_TRUE(result) << result.error().describe();
        // An empty signedInAs matches a result without a session, so one comparison covers both
        // kinds of flow.
        EXPECT_EQ(result->has_value() ? (*result)->user.email : QString(), c.signedInAs);
        EXPECT_FALSE(store->isBusy());
        EXPECT_EQ(store->errorMessage(), std::nullopt);
        EXPECT_EQ(store->infoMessage(), "Đã gửi mã.");
        // None of these flows fills the summary of sign-in methods, even when it ends with a
        // session.
        EXPECT_EQ(store->methodsSummary(), std::nullopt);
        ASSERT_EQ(operations(), QStringList{c.operation});
        EXPECT_EQ(json(call(0).payload), json(c.payload));
        EXPECT_EQ(call(0).token, std::nullopt);
    }
    // Asks the service itself: the account was added with "old-password", so the reset must have
    // taken effect there and not just returned a session.
    EXPECT_EQ(auth.accountByEmail("hoa@example.org")->password, "new password");
}

TEST_F(HQXAuthStoreTest, CodeSignInWithALinkTokenSendsTheSamePayloadAndTheToken) {
    configure();
    auth.setEmailCode("lan@example.org", "111111");
    ASSERT_TRUE(run(store->verifyEmailOTP("lan@example.org", "111111", std::nullopt)));
    // The same code is used a second time, which the local service accepts, so the token is the
    // one difference between the two calls.
    ASSERT_TRUE(run(store->verifyEmailOTP("lan@example.org", "111111", QStringLiteral("tok-9"))));
    ASSERT_EQ(transport->calls->size(), 2u);
    // The link token travels beside the payload and must not appear as a field in it.
    EXPECT_EQ(json(call(0).payload), json(call(1).payload));
    EXPECT_EQ(call(0).token, std::nullopt);
    EXPECT_EQ(call(1).token, "tok-9");
    // Without a token the header is left out altogether, not sent empty; with one it has the
    // Bearer form.
    EXPECT_FALSE(server.requests().at(0).hasHeader("authorization"));
    EXPECT_EQ(server.requests().at(1).header("authorization"), "Bearer tok-9");
}

TEST_F(HQXAuthStoreTest, AFailedFlowShowsItsTextUntilTheNextFlowStarts) {
    configure();
    auth.addAccount("mai@example.org", QStringLiteral("hunter22"));
    QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);

    const auto wrong = run(store->loginWithPassword("mai@example.org", "wrong"));
    EXPECT_EQ(errorOf(wrong).code, "invalid_credentials");
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(store->errorMessage(), text("invalid_credentials"));
    // One signal for going busy and one for going idle: a failed flow has to release the flag just
    // as a successful one does.
    EXPECT_EQ(busy.count(), 2);

    const auto code = run(store->verifyEmailOTP("mai@example.org", "000000", {}));
    EXPECT_EQ(errorOf(code).code, "invalid_code");
    // The text of the failed login has been replaced, not kept or added to.
    EXPECT_EQ(store->errorMessage(), text("invalid_code"));

    auto next = store->sendEmailOTP("mai@example.org");
    // Read before the flow is awaited, since the old text must go when the flow starts and not
    // when it succeeds.
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_TRUE(run(next));

    // A service that cannot be reached.
    auto gone = std::make_unique<testsupport::TestServer>();
    ASSERT_TRUE(gone->start());
    const QUrl closed = gone->url();
    gone.reset();
    // Built by hand because configuration() in the fixture takes its address from the running
    // service and has no option to change it.
    store->configure(HQXAuthConfiguration(QStringLiteral("Quenwick"), closed, std::nullopt,
                                          std::nullopt, "2024-05", std::nullopt, {}, {}, true, true,
                                          true, [] { return false; }));
    // A failure to connect is turned into the kit's own network error, with its text shown and the
    // busy flag released as for other failures.
    EXPECT_EQ(errorOf(run(store->sendResetCode("mai@example.org"))), HQXAuthError::network());
    EXPECT_EQ(store->errorMessage(), text("network"));
    EXPECT_FALSE(store->isBusy());
}

TEST_F(HQXAuthStoreTest, ConfigureReplacesConfigurationAndTransportAndKeepsTheRest) {
    // Set up before the first configure(), so the counts go 1 and then 2: replacing a
    // configuration notifies just as setting the first one does.
    QSignalSpy configured(store.get(), &AuthSheetStore::configurationChanged);
    configure();
    EXPECT_EQ(configured.count(), 1);
    EXPECT_FALSE(AuthLocalization::isEnglish());
    EXPECT_EQ(store->configuration()->consentVersion(), "2024-05");

    store->setErrorMessage(QStringLiteral("kept"));
    store->setInfoMessage(QStringLiteral("also kept"));
    ConfigurationOptions english;
    english.english = true;
    english.consentVersion = QStringLiteral("2025-01");
    store->configure(configuration(english));
    EXPECT_EQ(configured.count(), 2);
    // The language is asked through a static function, so configuring a store changes it beyond
    // that store. The last configure() in this test has to turn it back to false.
    EXPECT_TRUE(AuthLocalization::isEnglish());
    EXPECT_EQ(store->configuration()->consentVersion(), "2025-01");
    EXPECT_EQ(store->errorMessage(), "kept");
    EXPECT_EQ(store->infoMessage(), "also kept");
    EXPECT_FALSE(store->isBusy());

    // Without a transport the current one stays; with one, later flows use it.
    ASSERT_TRUE(run(store->sendEmailOTP("a@example.org")));
    EXPECT_EQ(transport->calls->size(), 1u);
    // Has a call list of its own. The fixture's transport member still points to the old one, so
    // call() and operations() would go on reading the old list.
    auto replacement = makeTransport();
    store->configure(configuration(), replacement);
    ASSERT_TRUE(run(store->sendEmailOTP("a@example.org")));
    // Still 1 after the second flow, which shows that the replaced transport is no longer used;
    // the new call is in the replacement's list.
    EXPECT_EQ(transport->calls->size(), 1u);
    EXPECT_EQ(replacement->calls->size(), 1u);
    EXPECT_FALSE(AuthLocalization::isEnglish());
}

TEST_F(HQXAuthStoreTest, ObservedValuesNotifyOnlyWhenTheyChange) {
    QSignalSpy error(store.get(), &AuthSheetStore::errorMessageChanged);
    QSignalSpy info(store.get(), &AuthSheetStore::infoMessageChanged);
    store->setErrorMessage(QStringLiteral("a"));
    store->setErrorMessage(QStringLiteral("a"));
    store->setInfoMessage(QStringLiteral("b"));
    store->setInfoMessage(QStringLiteral("b"));
    store->setInfoMessage(std::nullopt);
    EXPECT_EQ(error.count(), 1);
    // Two changes count here, from nothing to "b" and from "b" back to nothing; the repeated "b"
    // does not. The error message was never reset, so it has one.
    EXPECT_EQ(info.count(), 2);
}

} // namespace

// The signed-in account's methods summary and the account's deletion through the store.
#include "StoreFixture.h"

#include <QSignalSpy>

using namespace hqxauthkit;
using hqxauthkit::testing::StoreFixture;
using nlohmann::json;

namespace {

class HQXAuthStoreAccountTest : public StoreFixture {};

// A refresh reports only through the summary and its change signal: it raises neither the busy
// flag nor an error message, even when the service refuses it.
TEST_F(HQXAuthStoreAccountTest, RefreshingMethodsIsQuietAndKeepsTheLastSummaryOnFailure) {
    configure();
    const QString id = auth.addAccount(QStringLiteral("lan@example.org"),
                                       QStringLiteral("password1"), {QStringLiteral("google")});
    const QString token = auth.signIn(id);
    // Both spies exist before the first refresh, so the counts below are running totals: 1 after
    // the first load, still 1 after the repeat and the refusal, and 2 after the provider list
    // changes.
    QSignalSpy busy(store.get(), &AuthSheetStore::busyChanged);
    QSignalSpy methods(store.get(), &AuthSheetStore::methodsSummaryChanged);

    testsupport::await(store->refreshMethods(token));
    ASSERT_TRUE(store->methodsSummary());
    // A copy, so that the comparison after the refused refresh is made against the earlier value
    // and not against the store's current one.
    const HQXAuthMethodsSummary loaded = *store->methodsSummary();
    EXPECT_EQ(loaded.email, "lan@example.org");
    EXPECT_TRUE(loaded.hasPassword);
    EXPECT_FALSE(loaded.isAnonymous);
    EXPECT_EQ(methods.count(), 1);

    // The same summary again: no notification.
    testsupport::await(store->refreshMethods(token));
    EXPECT_EQ(methods.count(), 1);

    // A refused token: the summary stays, nothing is shown.
    testsupport::await(store->refreshMethods(QStringLiteral("expired")));
    EXPECT_EQ(store->methodsSummary(), loaded);
    EXPECT_EQ(methods.count(), 1);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_EQ(busy.count(), 0);

    // A changed summary notifies.
    auth.account(id)->providers.append(QStringLiteral("apple"));
    testsupport::await(store->refreshMethods(token));
    EXPECT_EQ(methods.count(), 2);
}

// Each row gets an account of its own, so a deletion in one row cannot affect the next. The
// payload is compared whole, which also catches a proof sent as an empty string or a confirmation
// sent as false.
TEST_F(HQXAuthStoreAccountTest, DeletionSendsOnlyThePresentProofs) {
    configure();
    struct Case {
        const char *name;
        std::optional<QString> password;
        std::optional<QString> code;
        bool confirmAnonymous;
        bool anonymousAccount;
        json payload;
        bool deleted;
    };
    // Empty and absent proofs both give an empty object, which the service refuses. In the row
    // with both proofs the code 000000 differs from the 246810 set below, yet the deletion
    // succeeds, so the right password is enough. The row with only a code has to use 246810.
    const std::vector<Case> cases{
        {"empty proofs", QString(), QString(), false, false, json::object(), false},
        {"absent proofs", std::nullopt, std::nullopt, false, false, json::object(), false},
        {"password and code",
         QStringLiteral("password1"),
         QStringLiteral("000000"),
         false,
         false,
         {{"password", "password1"}, {"code", "000000"}},
         true},
        {"code only",
         QString(),
         QStringLiteral("246810"),
         false,
         false,
         {{"code", "246810"}},
         true},
        {"anonymous confirmation",
         std::nullopt,
         std::nullopt,
         true,
         true,
         {{"confirm_anonymous", true}},
         true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString email = QStringLiteral("user%1@example.org").arg(++n);
        const QString id = auth.addAccount(email, QStringLiteral("password1"));
        auth.account(id)->isAnonymous = c.anonymousAccount;
        auth.setEmailCode(email, QStringLiteral("246810"));
        const QString token = auth.signIn(id);
        // Loads a summary first; without one, the check that a successful deletion clears it would
        // prove nothing.
        testsupport::await(store->refreshMethods(token));
        ASSERT_TRUE(store->methodsSummary());
        // Forgets the refresh just made, so that the deletion is call 0 and the only operation
        // listed.
        transport->calls->clear();
        store->setErrorMessage(QStringLiteral("old"));

        auto pending = store->deleteAccount(token, c.password, c.code, c.confirmAnonymous);
        // Checked before the task is run to its end: calling deleteAccount already raises the busy
        // flag and removes the old message.
        EXPECT_TRUE(store->isBusy());
        EXPECT_EQ(store->errorMessage(), std::nullopt);
        const auto result = run(pending);
        EXPECT_FALSE(store->isBusy());
        ASSERT_EQ(operations(), QStringList{"deleteAccount"});
        EXPECT_EQ(json(call(0).payload), c.payload);
        EXPECT_EQ(call(0).token, token);
        EXPECT_EQ(bool(result), c.deleted);
        EXPECT_EQ(auth.deleted(id), c.deleted);
        // Success drops the summary together with the account. A refusal keeps it, because the
        // account still exists, and shows the description of the same error that the caller
        // receives.
        if (c.deleted) {
            EXPECT_EQ(store->methodsSummary(), std::nullopt);
            EXPECT_EQ(store->errorMessage(), std::nullopt);
        } else {
            EXPECT_TRUE(store->methodsSummary());
            EXPECT_EQ(store->errorMessage(), HQXAuthError::of(result.error())->errorDescription());
        }
    }
}

TEST_F(HQXAuthStoreAccountTest, SendingTheDeletionCode) {
    configure();
    const QString token = auth.signIn(auth.addAccount(QStringLiteral("lan@example.org"), {}));
    auto pending = store->sendDeleteOTP(token);
    EXPECT_TRUE(store->isBusy());
    ASSERT_TRUE(run(pending));
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(server.count("/v1/auth/delete/send"), 1);
    // The caller's token must reach the service as the bearer credential, since the request names
    // the account in no other way checked here.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer " + token.toUtf8());

    // This token was not issued by signIn, so the service answers 401. The error is both returned
    // and shown, and the busy flag must drop on this path too.
    const auto refused = run(store->sendDeleteOTP(QStringLiteral("expired")));
    EXPECT_EQ(errorOf(refused).status, 401);
    EXPECT_EQ(store->errorMessage(), HQXAuthError::of(refused.error())->errorDescription());
    EXPECT_FALSE(store->isBusy());
}

} // namespace

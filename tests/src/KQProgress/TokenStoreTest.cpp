#include "KQProgress/TokenStore.h"

#include "Platform/SecretStore.h"
#include "support/EventLoop.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace kqprogress {
namespace {

using Status = platform::SecretStore::Status;

const TokenStore::Saved kAn{"tok-an", {"u1", "an@example.com"}};
const TokenStore::Saved kBo{"tok-bo", {"u2", "bo@example.com"}};

QString freshService() {
    return QStringLiteral("vn.quenwick.tests.") + QUuid::createUuid().toString(QUuid::Id128) +
           QStringLiteral(".session");
}

// The desktop's Secret Service of the test run.
class TokenStoreKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApp();
        if (keyring.write(service, "probe", "x") != Status::Ok)
            GTEST_SKIP() << "no Secret Service in this run";
        keyring.remove(service, "probe");
    }
    void TearDown() override { keyring.remove(service, "session"); }

    platform::KeychainSecretStore keyring;
    QString service = freshService();
};

TEST_F(TokenStoreKeyring, ASavedSessionLoadsInAnotherStore) {
    TokenStore(&keyring, service).save(kAn);
    EXPECT_EQ(TokenStore(&keyring, service).load(), kAn);

    TokenStore(&keyring, service).save(kBo);
    EXPECT_EQ(TokenStore(&keyring, service).load(), kBo);
    EXPECT_FALSE(TokenStore(&keyring, service).memoryOnly());

    const QString other = freshService();
    EXPECT_EQ(TokenStore(&keyring, other).load(), std::nullopt);
    TokenStore(&keyring, other).save(kAn);
    EXPECT_EQ(TokenStore(&keyring, service).load(), kBo);
    TokenStore(&keyring, other).clear();

    TokenStore(&keyring, service).clear();
    EXPECT_EQ(TokenStore(&keyring, service).load(), std::nullopt);
    TokenStore(&keyring, service).clear();
    EXPECT_EQ(TokenStore(&keyring, service).load(), std::nullopt);
}

TEST(TokenStore, SaveReplacesInOneWriteAndNeverDeletesFirst) {
    platform::MemorySecretStore secrets;
    TokenStore store(&secrets, "app.session");
    store.save(kAn);
    // A store that can no longer delete still ends with the newer session, never with none.
    secrets.failRemoves(Status::Failed);
    store.save(kBo);
    EXPECT_EQ(store.load(), kBo);
    EXPECT_EQ(secrets.writeCount(), 2);
    EXPECT_TRUE(secrets.item("app.session", "session").has_value());
}

TEST(TokenStore, ItemsThatDoNotReadAsASessionLoadAsNone) {
    platform::MemorySecretStore secrets;
    TokenStore store(&secrets, "app.session");
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"token without user", R"({"token": "t"})"},
        {"user without email", R"({"token": "t", "user": {"id": "1"}})"},
        {"not JSON", "token=t"},
        {"token not text", R"({"token": 5, "user": {"id": "1", "email": "e"}})"},
        {"token with a line break",
         R"({"token": "t\r\nx-injected: 1", "user": {"id": "1", "email": "e"}})"},
        {"token with a space", R"({"token": "t u", "user": {"id": "1", "email": "e"}})"},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        secrets.write("app.session", "session", data);
        EXPECT_EQ(store.load(), std::nullopt);
        // The item stays until the next save or clear.
        EXPECT_EQ(secrets.item("app.session", "session"), data);
    }
    secrets.write("app.session", "session",
                  R"({"token": "t", "extra": 1, "user": {"id": "1", "email": "e", "x": 2}})");
    EXPECT_EQ(store.load(), (TokenStore::Saved{"t", {"1", "e"}}));
}

TEST(TokenStore, WithoutSecretServiceTheSessionLastsForThisRunOnly) {
    platform::MemorySecretStore secrets;
    secrets.failWrites(Status::Unavailable);
    secrets.failReads(Status::Unavailable);
    TokenStore store(&secrets, "app.session");
    store.save(kAn);
    EXPECT_TRUE(store.memoryOnly());
    EXPECT_EQ(store.load(), kAn);
    TokenStore copy = store;
    EXPECT_EQ(copy.load(), kAn);
    EXPECT_FALSE(secrets.item("app.session", "session").has_value());
    // A store made afresh (the next run) has nothing.
    EXPECT_EQ(TokenStore(&secrets, "app.session").load(), std::nullopt);
    store.clear();
    EXPECT_EQ(copy.load(), std::nullopt);
    EXPECT_TRUE(copy.memoryOnly());

    // Known at the first load, before any sign-in; no store at all is the same.
    TokenStore fresh(&secrets, "app.session");
    EXPECT_FALSE(fresh.memoryOnly());
    EXPECT_EQ(fresh.load(), std::nullopt);
    EXPECT_TRUE(fresh.memoryOnly());
    TokenStore none(nullptr, "app.session");
    EXPECT_EQ(none.load(), std::nullopt);
    EXPECT_TRUE(none.memoryOnly());
}

// The note beside the item says, without asking the Secret Service, whether it holds a session:
// what a save, a clear or a load learnt last; a failure that says nothing leaves it as it was.
TEST(TokenStore, TheNoteFollowsWhatTheSecretServiceHolds) {
    using Held = TokenStore::Held;
    QTemporaryDir dir;
    QSettings notes(dir.filePath("n.ini"), QSettings::IniFormat);
    platform::MemorySecretStore secrets;
    TokenStore store(&secrets, "app.session", &notes);
    EXPECT_EQ(store.held(), Held::unknown);
    EXPECT_EQ(TokenStore(&secrets, "app.session").held(), Held::unknown) << "no notes kept";

    store.save(kAn);
    EXPECT_EQ(TokenStore(&secrets, "app.session", &notes).held(), Held::session);
    EXPECT_EQ(TokenStore(&secrets, "other.session", &notes).held(), Held::unknown);
    store.clear();
    EXPECT_EQ(store.held(), Held::none);

    // A load tells what is there: a session, or no item.
    secrets.write("app.session", "session", R"({"token": "t", "user": {"id": "1", "email": "e"}})");
    ASSERT_TRUE(store.load().has_value());
    EXPECT_EQ(store.held(), Held::session);
    secrets.remove("app.session", "session");
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(store.held(), Held::none);

    // A locked or missing Secret Service tells nothing; a save it refused holds no session.
    store.save(kAn);
    secrets.failReads(Status::Unavailable);
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(store.held(), Held::session);
    secrets.failWrites(Status::Unavailable);
    store.save(kBo);
    EXPECT_EQ(store.held(), Held::none);
    // A clear that could not reach the service still means signed out here.
    secrets.failWrites(std::nullopt);
    secrets.failReads(std::nullopt);
    store.save(kAn);
    secrets.failRemoves(Status::Unavailable);
    store.clear();
    EXPECT_EQ(store.held(), Held::none);
}

// A keyring that did not open (its unlock dismissed or refused, an error or a timeout, no
// service) is "not now": the note and the account's name stay for the next start. Only no item
// in an open keyring clears them.
TEST(TokenStore, AKeyringThatDidNotOpenKeepsTheNoteForTheNextStart) {
    using Held = TokenStore::Held;
    testsupport::ensureCoreApp();
    struct Case {
        const char *name;
        std::optional<Status> failure; // none: the item is gone
        bool notNow;
    } cases[] = {
        {"unlock dismissed or refused", Status::Locked, true},
        {"an error or a timeout", Status::Failed, true},
        {"no Secret Service", Status::Unavailable, true},
        {"no item in an open keyring", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QSettings notes(dir.filePath("n.ini"), QSettings::IniFormat);
        platform::MemorySecretStore secrets;
        TokenStore store(&secrets, "app.session", &notes);
        store.save(kAn);
        store.noteName("an");
        if (c.failure)
            secrets.failReads(*c.failure);
        else
            secrets.remove("app.session", "session");
        QObject context;
        std::optional<TokenStore::Loaded> loaded;
        store.loadLater(&context, [&](TokenStore::Loaded l) { loaded = l; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.has_value(); }));
        EXPECT_FALSE(loaded->session.has_value());
        EXPECT_EQ(loaded->notNow, c.notNow);
        EXPECT_EQ(store.held(), c.notNow ? Held::session : Held::none);
        EXPECT_EQ(store.heldName(), c.notNow ? "an" : "");
    }
}

TEST(TokenStore, ServiceNameUnderTheTestHost) {
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_EQ(TokenStore::serviceFor("vn.quenwick"), "vn.quenwick.session");
    qputenv("XCTestConfigurationFilePath", "/tmp/x");
    EXPECT_EQ(TokenStore::serviceFor("vn.quenwick"), "vn.quenwick.test-host");
    qunsetenv("XCTestConfigurationFilePath");
}

} // namespace
} // namespace kqprogress

#include "Platform/SecretStore.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Status = platform::SecretStore::Status;

// The test runner provides a session bus with an unlocked keyring; the Secret Service is the
// real one, so each test uses its own service name and cleans up after itself.
class KeychainSecretStore : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApp();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus: run through scripts/run-tests";
    }

    platform::KeychainSecretStore store;
    const QString service =
        "org.quenwick.test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(KeychainSecretStore, StoresReadsAndRemovesBinarySecrets) {
    const QString account = "pack-key";

    EXPECT_EQ(store.read(service, account).status, Status::NotFound);

    QByteArray secret(32, '\0');
    for (int i = 0; i < secret.size(); ++i)
        secret[i] = char(i * 37); // zero and high bytes survive the round trip
    ASSERT_EQ(store.write(service, account, secret), Status::Ok);
    auto found = store.read(service, account);
    ASSERT_EQ(found.status, Status::Ok) << found.message.toStdString();
    EXPECT_EQ(found.data, secret);
    EXPECT_EQ(store.read(service, "other").status, Status::NotFound);

    ASSERT_EQ(store.write(service, account, "replaced"), Status::Ok);
    EXPECT_EQ(store.read(service, account).data, QByteArray("replaced"));

    EXPECT_EQ(store.remove(service, account), Status::Ok);
    EXPECT_EQ(store.read(service, account).status, Status::NotFound);
    EXPECT_EQ(store.remove(service, account), Status::Ok);
}

// Once the application was asked to quit, nested event loops return at once; the store must
// still wait for the service instead of reporting an unfinished job as done.
TEST_F(KeychainSecretStore, StillReachesTheServiceAfterQuit) {
    QCoreApplication::exit(0);

    ASSERT_EQ(store.write(service, "after-quit", "kept"), Status::Ok);
    const auto found = store.read(service, "after-quit");
    ASSERT_EQ(found.status, Status::Ok) << found.message.toStdString();
    EXPECT_EQ(found.data, QByteArray("kept"));
    EXPECT_EQ(store.remove(service, "after-quit"), Status::Ok);
    EXPECT_EQ(store.read(service, "after-quit").status, Status::NotFound);
}

} // namespace

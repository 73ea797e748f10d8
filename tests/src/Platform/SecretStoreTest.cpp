/*
 * Writes, reads and removes secrets through the Secret Service of the session bus, then checks on
 * a private bus how the presence of that service is found. The first group is skipped when no
 * session bus address is set, the second when a dbus-daemon of its own cannot be started. On the
 * private bus the service's name is claimed, released and at last made activatable, and the same
 * question is asked after each step.
 */
#include "Platform/SecretStore.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    // The fixture is built anew for each test, so each gets a fresh name, and secrets left by a
    // broken run cannot upset a NotFound check.
    const QString service =
        "org.quenwick.test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(KeychainSecretStore, StoresReadsAndRemovesBinarySecrets) {
    const QString account = "pack-key";

    EXPECT_EQ(store.read(service, account).status, Status::NotFound);

    QByteArray secret(32, '\0');
    // The cast keeps the low byte: i = 4 gives 148, above 127, and i = 7 gives 259, which wraps to
    // 3.
    for (int i = 0; i < secret.size(); ++i)
        secret[i] = char(i * 37); // zero and high bytes survive the round trip
    ASSERT_EQ(store.write(service, account, secret), Status::Ok);
    auto found = store.read(service, account);
    ASSERT_EQ(found.status, Status::Ok) << found.message.toStdString();
    EXPECT_EQ(found.data, secret);
    EXPECT_EQ(store.read(service, "other").status, Status::NotFound);

    // Writing to an account that exists replaces its secret instead of failing.
    ASSERT_EQ(store.write(service, account, "replaced"), Status::Ok);
    EXPECT_EQ(store.read(service, account).data, QByteArray("replaced"));

    EXPECT_EQ(store.remove(service, account), Status::Ok);
    EXPECT_EQ(store.read(service, account).status, Status::NotFound);
    // Removing what is already gone is Ok too, so callers may repeat a removal.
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

namespace {

// A session bus of the test's own, whose activatable services are the files in `services`.
struct PrivateBus {
    QTemporaryDir dir;
    QString services;
    QProcess daemon;
    QString address;

    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty() || !dir.isValid())
            return false;
        // Empty when the daemon starts, so no service can be activated until a test adds a file
        // here.
        services = dir.filePath("services");
        QDir().mkpath(services);
        QFile config(dir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // %1 is where the daemon makes its socket and %2 the directory of service files. The open
        // policy lets a test connection own a name and call the bus.
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\">\n<busconfig><type>session</type>"
                         "<listen>unix:tmpdir=%1</listen><servicedir>%2</servicedir>"
                         "<policy context=\"default\"><allow send_destination=\"*\"/>"
                         "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                         "</busconfig>\n")
                         .arg(dir.path(), services)
                         .toUtf8());
        // Closed before the start, so that the daemon reads a complete file.
        config.close();
        // With --nofork the daemon stays this process's child, so the destructor can kill it. It
        // prints its address to descriptor 1, which QProcess captures.
        daemon.start(program,
                     {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
            return false;
        // The daemon chooses the socket's name itself, so the address is known only from this
        // line.
        address = QString::fromUtf8(daemon.readLine().trimmed());
        return !address.isEmpty();
    }
    // Runs before the members are destroyed, so the daemon has ended by the time its directory is
    // removed.
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished();
    }
};

} // namespace

// Found from the bus alone: the service's name has an owner, or the bus can start it.
TEST(SecretServicePresence, TheBusNameHasAnOwnerOrCanBeActivated) {
    testsupport::ensureCoreApp();
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon";
    // No bus at all.
    EXPECT_FALSE(platform::secretServicePresent(QDBusConnection(QStringLiteral("no-such-bus"))));
    {
        // Two connection names make two separate clients: one only asks, the other takes the name.
        QDBusConnection asking = QDBusConnection::connectToBus(bus.address, "presence-asking");
        ASSERT_TRUE(asking.isConnected());
        EXPECT_FALSE(platform::secretServicePresent(asking));

        QDBusConnection owner = QDBusConnection::connectToBus(bus.address, "presence-owner");
        ASSERT_TRUE(owner.registerService("org.freedesktop.secrets"));
        EXPECT_TRUE(platform::secretServicePresent(asking));
        ASSERT_TRUE(owner.unregisterService("org.freedesktop.secrets"));
        // The answer follows the bus at that moment: it turns false again once the name is
        // released.
        EXPECT_FALSE(platform::secretServicePresent(asking));

        QFile service(bus.services + "/org.freedesktop.secrets.service");
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        // Being listed is enough: /bin/false would exit without ever taking the name, so the check
        // cannot depend on a successful start.
        service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n");
        service.close();
        // Makes the bus read its service directory again. The call blocks until the reply, so the
        // next check does not race with the reload.
        const QDBusMessage reload = asking.call(
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ReloadConfig"));
        ASSERT_EQ(reload.type(), QDBusMessage::ReplyMessage) << reload.errorMessage().toStdString();
        EXPECT_TRUE(platform::secretServicePresent(asking));
    }
    // Qt keeps named connections until they are disconnected by name, and closes them once no
    // handle is left, so this comes after the block that held them.
    QDBusConnection::disconnectFromBus("presence-asking");
    QDBusConnection::disconnectFromBus("presence-owner");
}

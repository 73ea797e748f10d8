// SystemColorScheme against a desktop portal of our own on the test session bus.
#include "HQXThemeKit/SystemColorScheme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace hqxthemekit;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers the appearance setting as the real portal does: a variant inside a variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> colorScheme{1};

public slots:
    QDBusVariant Read(const QString &group, const QString &key) {
        if (group == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(colorScheme))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};

TEST(DesktopPortal, ReadsAndFollowsTheColorScheme) {
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService))
        GTEST_SKIP() << "a real desktop portal runs on this bus";

    // The portal has its own connection and thread, so the blocking read gets answered.
    QThread thread;
    thread.start();
    QObject inThread; // runs the portal's set-up and tear-down in its thread
    inThread.moveToThread(&thread);
    FakePortal *portal = nullptr;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakeportal"));
    bool registered = false;
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            portal = new FakePortal;
            registered = bus.registerObject(portalPath, portal, QDBusConnection::ExportAllSlots) &&
                         bus.registerService(portalService);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);

    SystemColorScheme scheme;
    EXPECT_EQ(scheme.portalScheme(), ThemeColorScheme::dark);
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::dark);

    int changes = 0;
    QObject::connect(&scheme, &SystemColorScheme::schemeChanged, [&] { ++changes; });
    auto announce = [&](uint value) {
        portal->colorScheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        bus.send(signal);
    };
    announce(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::light);
    // No preference: the palette decides again.
    announce(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.portalScheme().has_value(); }, 5000));

    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            bus.unregisterService(portalService);
            bus.unregisterObject(portalPath);
            delete portal;
        },
        Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(QStringLiteral("fakeportal"));
    thread.quit();
    thread.wait();
}

} // namespace

#include "DesktopPortalTest.moc"

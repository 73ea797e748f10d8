// SystemColorScheme and SystemReduceMotion against a desktop portal of our own on the test
// session bus.
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/SystemReduceMotion.h"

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
    std::atomic<bool> animations{false};

public slots:
    QDBusVariant Read(const QString &group, const QString &key) {
        if (group == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(colorScheme))));
        if (group == u"org.gnome.desktop.interface" && key == u"enable-animations")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(bool(animations))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};

// A fake portal served from its own connection and thread, so that blocking reads get answered.
class PortalOnBus {
public:
    PortalOnBus() {
        thread.start();
        inThread.moveToThread(&thread);
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("fakeportal"));
        QMetaObject::invokeMethod(
            &inThread,
            [&] {
                portal = new FakePortal;
                registered =
                    bus.registerObject(portalPath, portal, QDBusConnection::ExportAllSlots) &&
                    bus.registerService(portalService);
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalOnBus() {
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
    void announce(const QString &group, const QString &key, const QVariant &value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

    QThread thread;
    QObject inThread; // runs the portal's set-up and tear-down in its thread
    FakePortal *portal = nullptr;
    QDBusConnection bus{QString()};
    bool registered = false;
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

TEST(DesktopPortal, ReadsAndFollowsReduceMotion) {
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService))
        GTEST_SKIP() << "a real desktop portal runs on this bus";
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);

    // Animations off on the desktop: reduce motion is on.
    SystemReduceMotion motion;
    EXPECT_TRUE(motion.isOn());
    int changes = 0;
    QObject::connect(&motion, &SystemReduceMotion::changed, [&] { ++changes; });
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_FALSE(motion.isOn());
    // Another key of the group changes nothing.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                  QStringLiteral("Sans 11"));
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 5000));
    EXPECT_TRUE(motion.isOn());
}

TEST(ReduceMotion, FollowsTheDesktopsAnimations) {
    EXPECT_FALSE(reduceMotionFromAnimations(std::nullopt)); // nothing said: motion stays
    EXPECT_FALSE(reduceMotionFromAnimations(true));
    EXPECT_TRUE(reduceMotionFromAnimations(false));
}

} // namespace

#include "DesktopPortalTest.moc"

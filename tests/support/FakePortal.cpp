/*
 * Serves the settings object from a worker thread while the test's thread controls it.
 * Construction and destruction each run a block in the worker and wait for it, so registered is
 * final once the constructor returns.
 */
#include "support/FakePortal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace testsupport {

namespace {
// Connections are looked up by this name, so only one PortalOnBus should exist at a time.
const QString busName = QStringLiteral("fakeportal");
}

QDBusVariant FakePortal::Read(const QString &group, const QString &key) {
    if (group == u"org.freedesktop.appearance" && key == u"color-scheme")
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(colorScheme))));
    if (group == u"org.gnome.desktop.interface" && key == u"enable-animations")
        return QDBusVariant(QVariant::fromValue(QDBusVariant(bool(animations))));
    // Unknown settings read as an empty string, not as an error.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
}

PortalOnBus::PortalOnBus() {
    thread.start();
    // Has to move first: a blocking queued call to an object of the calling thread would deadlock.
    inThread.moveToThread(&thread);
    bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName);
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            // Created here so that it belongs to the worker, where its slots then run.
            portal = new FakePortal;
            registered = bus.registerObject(kPortalPath, portal, QDBusConnection::ExportAllSlots) &&
                         bus.registerService(kPortalService);
        },
        Qt::BlockingQueuedConnection);
}

PortalOnBus::~PortalOnBus() {
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            // The name goes first, then the object, and the portal is deleted in the thread it
            // belongs to.
            bus.unregisterService(kPortalService);
            bus.unregisterObject(kPortalPath);
            delete portal;
        },
        Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(busName);
    thread.quit();
    thread.wait();
}

bool PortalOnBus::unusable() {
    const QDBusConnection session = QDBusConnection::sessionBus();
    // The connection is tested first, as a disconnected bus has no interface to ask.
    return !session.isConnected() || session.interface()->isServiceRegistered(kPortalService);
}

void PortalOnBus::announce(const QString &group, const QString &key, const QVariant &value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                   QStringLiteral("SettingChanged"));
    // A change carries its value in a single variant, unlike the doubled one from Read().
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(signal);
}

} // namespace testsupport

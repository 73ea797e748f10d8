/*
 * Plays the notification service over a private bus connection. Calls from the bus arrive at the
 * public slots, which append to or mark entries in shown_, and the signals go back out through the
 * same registered object. start() must succeed before a client can reach it.
 */
#include "support/FakeNotifications.h"

#include <QCoreApplication>

namespace testsupport {

// The process id keeps the names of parallel runs apart. The "p" is needed because no element of a
// bus name may begin with a digit.
FakeNotifications::FakeNotifications()
    : connectionName_(
          QStringLiteral("fake-notifications-%1").arg(QCoreApplication::applicationPid())),
      service_(QStringLiteral("org.quenwick.FakeNotifications.p%1")
                   .arg(QCoreApplication::applicationPid())) {}

FakeNotifications::~FakeNotifications() {
    QDBusConnection bus(connectionName_);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus.unregisterService(service_);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeNotifications::start() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    // The object goes up before the name, so a client that sees the service can already call it.
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(service_);
}

void FakeNotifications::invoke(uint id, const QString &action) {
    // The action goes out ahead of the close, so the client hears of the click while the
    // notification still counts as open.
    emit ActionInvoked(id, action);
    CloseNotification(id);
}

uint FakeNotifications::Notify(const QString &app_name, uint replaces_id, const QString &,
                               const QString &summary, const QString &body,
                               const QStringList &actions, const QVariantMap &hints, int) {
    // A replacement keeps its id but gets an entry of its own: Notify with 0 and then with 1
    // leaves two entries with id 1.
    const uint id = replaces_id != 0 ? replaces_id : nextId_++;
    shown_.push_back({id, app_name, replaces_id, summary, body, actions, hints, false});
    return id;
}

void FakeNotifications::CloseNotification(uint id) {
    for (Shown &s : shown_) {
        // Closed entries are passed over, so closing twice sends nothing more.
        if (s.id == id && !s.closed) {
            s.closed = true;
            emit NotificationClosed(id, 2);
        }
    }
}

QStringList FakeNotifications::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString FakeNotifications::GetServerInformation(QString &vendor, QString &version,
                                                QString &spec_version) {
    vendor = QStringLiteral("Quenwick tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace testsupport

/*
 * Posts and withdraws desktop notifications over the session bus and turns the server's signals
 * back into the program's own ids. shown_ links the two sides: the reply to Notify fills it, post
 * reads it to replace a notification, withdraw and onClosed empty it, and onActionInvoked searches
 * it backwards. Calls are sent without waiting for the server.
 */
#include "Platform/Notifications/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platformnotify {

namespace {

QDBusMessage call(const QString &service, const QString &method) {
    return QDBusMessage::createMethodCall(
        service, QString::fromLatin1(DBusNotificationCenter::kPath),
        QString::fromLatin1(DBusNotificationCenter::kInterface), method);
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(QString appName, QString service, QObject *parent)
    : NotificationCenter(parent), appName_(std::move(appName)),
      service_(service.isEmpty() ? QString::fromLatin1(kService) : std::move(service)) {}

void DBusNotificationCenter::listen() {
    // The bus is reached only once notifications are used, so a run without reminders never
    // opens a session-bus connection.
    if (listening_)
        return;
    // Set before connecting, so that repeated posts do not connect the slots again, which would
    // deliver each signal more than once.
    listening_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DBusNotificationCenter::available() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service_);
}

void DBusNotificationCenter::post(const Notification &n) {
    listen();
    QStringList actions;
    // The default action answers a click on the notification; servers show it as no button.
    actions << QString::fromLatin1(kDefaultAction) << QString();
    // The protocol wants one flat list in which keys and labels alternate.
    for (const auto &[key, label] : n.actions)
        actions << key << label;
    QVariantMap hints;
    if (!n.category.isEmpty())
        hints.insert(QStringLiteral("category"), QStringLiteral("x-quenwick.") + n.category);
    QDBusMessage message = call(service_, QStringLiteral("Notify"));
    // The server's id from an earlier post makes it replace that notification; 0 asks for a new
    // one. The final -1 leaves the display time to the server.
    message << appName_ << uint(shown_.value(n.id, 0)) << QString() << n.title << n.body << actions
            << hints << int(-1);
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    // The id is captured by value because n is only a reference and may be gone when the reply
    // arrives. An error reply leaves shown_ as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id = n.id] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            shown_.insert(id, reply.value());
    });
}

void DBusNotificationCenter::withdraw(const QStringList &ids) {
    for (const QString &id : ids) {
        const auto it = shown_.constFind(id);
        if (it == shown_.constEnd())
            continue;
        QDBusMessage message = call(service_, QStringLiteral("CloseNotification"));
        message << it.value();
        QDBusConnection::sessionBus().asyncCall(message);
        // With the entry gone, the server's later NotificationClosed signal finds no id and
        // changes nothing.
        shown_.erase(it);
    }
}

void DBusNotificationCenter::onActionInvoked(uint serverId, const QString &action) {
    // A server id that is not in shown_ gives an empty string, so signals about unknown
    // notifications are ignored.
    const QString id = shown_.key(serverId);
    if (!id.isEmpty())
        emit activated(id, action);
}

void DBusNotificationCenter::onClosed(uint serverId, uint) {
    const QString id = shown_.key(serverId);
    if (!id.isEmpty())
        shown_.remove(id);
}

} // namespace platformnotify

// Notifications through the desktop's notification server on the session bus
// (org.freedesktop.Notifications: Notify, CloseNotification, the ActionInvoked signal).
#pragma once

#include "Platform/Notifications/NotificationCenter.h"

#include <QHash>

namespace platformnotify {

class DBusNotificationCenter : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    // `service` empty: kService. `appName` is the name the server shows.
    explicit DBusNotificationCenter(QString appName, QString service = {},
                                    QObject *parent = nullptr);

    bool available() const override;
    void post(const Notification &notification) override;
    void withdraw(const QStringList &ids) override;

private slots:
    void onActionInvoked(uint serverId, const QString &action);
    void onClosed(uint serverId, uint reason);

private:
    void listen();

    QString appName_;
    bool listening_ = false;
    QString service_;
    QHash<QString, uint> shown_; // our id -> the server's id
};

} // namespace platformnotify

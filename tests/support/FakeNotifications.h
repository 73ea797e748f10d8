// A stand-in for the desktop's notification server on the test run's session bus, on a
// connection of its own and under a name of its own (so tests running side by side do not
// meet). It records every notification and can answer with an action like a learner's click.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace testsupport {

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label, ...
        QVariantMap hints;
        bool closed = false;
    };

    FakeNotifications();
    ~FakeNotifications() override;

    // Registers the service; false without a session bus.
    bool start();
    const QString &service() const { return service_; }

    const std::vector<Shown> &shown() const { return shown_; }
    // Sends ActionInvoked for the notification, as a click on `action` does.
    void invoke(uint id, const QString &action);

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);

private:
    QString connectionName_;
    QString service_;
    std::vector<Shown> shown_;
    uint nextId_ = 1;
};

} // namespace testsupport

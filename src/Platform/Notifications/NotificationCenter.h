// The desktop's notifications, standing in for the platform's notification centre: post a
// notification with actions, withdraw it, and hear which action the learner chose. There is no
// permission model: `available()` says whether a notification server is there at all. Main
// thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

namespace platformnotify {

// The action of clicking the notification itself.
inline constexpr const char *kDefaultAction = "default";

struct Notification {
    QString id; // ours; posting an id again replaces its notification
    QString title;
    QString body;
    QList<std::pair<QString, QString>> actions; // key, label
    QString category;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool available() const = 0;
    virtual void post(const Notification &notification) = 0;
    // Closes the shown notifications with these ids.
    virtual void withdraw(const QStringList &ids) = 0;

signals:
    // `action` is an action's key, or kDefaultAction for a click on the notification.
    void activated(const QString &id, const QString &action);
};

} // namespace platformnotify

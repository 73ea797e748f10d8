// A desktop portal of our own on the test session bus: answers the settings the program reads
// (colour scheme, animations) and announces changes, as the real portal does.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QThread>

#include <atomic>

namespace testsupport {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers the appearance settings as the real portal does: a variant inside a variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> colorScheme{1};
    std::atomic<bool> animations{false};

public slots:
    QDBusVariant Read(const QString &group, const QString &key);
};

// The fake portal served from its own connection and thread, so that blocking reads get
// answered; registered for the life of the object.
class PortalOnBus {
public:
    PortalOnBus();
    ~PortalOnBus();
    // Whether a real portal already owns the name on this bus, or there is no bus at all.
    static bool unusable();
    void announce(const QString &group, const QString &key, const QVariant &value);

    QThread thread;
    QObject inThread; // runs the portal's set-up and tear-down in its thread
    FakePortal *portal = nullptr;
    QDBusConnection bus{QString()};
    bool registered = false;
};

} // namespace testsupport

/*
 * Reads desktop settings over D-Bus without blocking and subscribes to their changes.
 * readSetting() passes the reply through unwrap() to a callback, and readAndWatch() hooks the
 * subscription into that callback. Failures arrive there as an empty optional.
 */
#include "HQXThemeKit/DesktopPortalSettings.h"

#include "Platform/MissingServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace hqxthemekit::portal {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// A value inside two variants takes two rounds; a plain one comes back unchanged. The bound of
// three stops the loop on deeper nesting.
QVariant unwrap(QVariant value) {
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

void readSetting(const QString &group, const QString &key, QObject *context,
                 std::function<void(std::optional<QVariant>)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Runs before readSetting() returns, so the caller must be ready for the answer already.
        done(std::nullopt);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // As a child of `context` the watcher dies with it, and the callback with the watcher.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 500), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, group, key, done = std::move(done)] {
            // Deferred, because the watcher is still emitting its signal and is read just below.
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            // A timeout also lands here, as an error message.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                // A desktop without a portal is a normal one.
                platform::serviceMissing(QStringLiteral("desktop portal"),
                                         group + QLatin1Char(' ') + key + QStringLiteral(": ") +
                                             reply.errorMessage());
                done(std::nullopt);
                return;
            }
            done(unwrap(reply.arguments().first()));
        });
}

bool watchSettings(QObject *receiver, const char *slot) {
    // The match names no group or key, so the slot hears every setting's change and must filter.
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.connect(service, path, settingsInterface,
                                            QStringLiteral("SettingChanged"), receiver, slot);
}

void readAndWatch(const QString &group, const QString &key, QObject *receiver, const char *slot,
                  std::function<void(std::optional<QVariant>)> done) {
    // `slot` is kept as a bare pointer until the answer comes, so it must live that long, as a
    // SLOT() literal does.
    readSetting(group, key, receiver,
                [receiver, slot, done = std::move(done)](std::optional<QVariant> value) {
                    // Changes from here on; the answer is the state up to here.
                    watchSettings(receiver, slot);
                    done(std::move(value));
                });
}

} // namespace hqxthemekit::portal

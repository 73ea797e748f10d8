#include "HQXThemeKit/DesktopPortalSettings.h"

#include "Platform/MissingServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace hqxthemekit::portal {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

QVariant unwrap(QVariant value) {
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> readSetting(const QString &group, const QString &key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // A desktop without a portal is a normal one.
        platform::serviceMissing(QStringLiteral("desktop portal"), group + QLatin1Char(' ') + key +
                                                                       QStringLiteral(": ") +
                                                                       reply.errorMessage());
        return std::nullopt;
    }
    return unwrap(reply.arguments().first());
}

bool watchSettings(QObject *receiver, const char *slot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.connect(service, path, settingsInterface,
                                            QStringLiteral("SettingChanged"), receiver, slot);
}

} // namespace hqxthemekit::portal

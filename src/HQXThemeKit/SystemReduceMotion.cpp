#include "HQXThemeKit/SystemReduceMotion.h"

#include "HQXThemeKit/ThemeLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace hqxthemekit {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants depending on its version.
std::optional<bool> unwrapBool(QVariant v) {
    for (int depth = 0; depth < 3 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return v.toBool();
}

std::optional<bool> readAnimationsEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << interfaceGroup << animationsKey;
    // Short timeout: a missing portal must not hold up start-up.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcThemeKit) << "no animation setting from the desktop portal:"
                            << reply.errorMessage();
        return std::nullopt;
    }
    return unwrapBool(reply.arguments().first());
}

} // namespace

bool reduceMotionFromAnimations(std::optional<bool> animationsEnabled) {
    return animationsEnabled.has_value() && !*animationsEnabled;
}

SystemReduceMotion::SystemReduceMotion(QObject *parent) : QObject(parent) {
    m_on = reduceMotionFromAnimations(readAnimationsEnabled());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void SystemReduceMotion::onSettingChanged(const QString &group, const QString &key,
                                          const QDBusVariant &value) {
    if (group != interfaceGroup || key != animationsKey)
        return;
    update(unwrapBool(value.variant()));
}

void SystemReduceMotion::update(std::optional<bool> animationsEnabled) {
    const bool on = reduceMotionFromAnimations(animationsEnabled);
    if (on == m_on)
        return;
    m_on = on;
    emit changed();
}

} // namespace hqxthemekit

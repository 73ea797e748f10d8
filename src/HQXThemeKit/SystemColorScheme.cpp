#include "HQXThemeKit/SystemColorScheme.h"

#include "HQXThemeKit/ThemeLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace hqxthemekit {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
std::optional<uint> unwrapUint(QVariant v) {
    for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>() &&
                        v.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint u = v.toUInt(&ok);
    return ok ? std::optional<uint>(u) : std::nullopt;
}

std::optional<ThemeColorScheme> readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Short timeout: a missing portal must not hold up start-up.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcThemeKit) << "no colour scheme from the desktop portal:" << reply.errorMessage();
        return std::nullopt;
    }
    const auto value = unwrapUint(reply.arguments().first());
    return value ? colorSchemeFromPortal(*value) : std::nullopt;
}

} // namespace

std::optional<ThemeColorScheme> colorSchemeFromPortal(uint value) {
    if (value == 1)
        return ThemeColorScheme::dark;
    if (value == 2)
        return ThemeColorScheme::light;
    return std::nullopt;
}

ThemeColorScheme colorSchemeFromPalette(const QPalette &palette) {
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ThemeColorScheme::dark : ThemeColorScheme::light;
}

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent) {
    m_portal = readPortal();
    m_last = scheme();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (qApp)
        qApp->installEventFilter(this);
}

ThemeColorScheme SystemColorScheme::scheme() const {
    if (m_portal)
        return *m_portal;
    return colorSchemeFromPalette(QGuiApplication::palette());
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update(m_portal);
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key,
                                         const QDBusVariant &value) {
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    const auto u = unwrapUint(value.variant());
    update(u ? colorSchemeFromPortal(*u) : std::nullopt);
}

void SystemColorScheme::update(std::optional<ThemeColorScheme> portal) {
    m_portal = portal;
    const ThemeColorScheme now = scheme();
    if (now == m_last)
        return;
    m_last = now;
    emit schemeChanged();
}

} // namespace hqxthemekit

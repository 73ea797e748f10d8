#include "HQXThemeKit/SystemColorScheme.h"

#include "HQXThemeKit/DesktopPortalSettings.h"

#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace hqxthemekit {
namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

std::optional<uint> asUint(const QVariant &v) {
    bool ok = false;
    const uint u = v.toUInt(&ok);
    return ok ? std::optional<uint>(u) : std::nullopt;
}

std::optional<ThemeColorScheme> readPortal() {
    const auto value = portal::readSetting(appearanceGroup, colorSchemeKey);
    const auto u = value ? asUint(*value) : std::nullopt;
    return u ? colorSchemeFromPortal(*u) : std::nullopt;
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
    portal::watchSettings(this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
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
    const auto u = asUint(portal::unwrap(value.variant()));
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

/*
 * Settles on light or dark from three sources in order: the portal's stated preference, the
 * remembered one while no answer has come, then the application palette. Portal replies and change
 * signals go through answer(), palette changes through eventFilter(), and both end in update(),
 * which emits only when the resulting scheme differs from the last one.
 */
#include "HQXThemeKit/SystemColorScheme.h"

#include "HQXThemeKit/DesktopPortalSettings.h"

#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QSettings>

namespace hqxthemekit {
namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

std::optional<uint> asUint(const QVariant &v) {
    bool ok = false;
    const uint u = v.toUInt(&ok);
    return ok ? std::optional<uint>(u) : std::nullopt;
}

std::optional<ThemeColorScheme> fromPortalValue(const std::optional<QVariant> &value) {
    // An absent value, one that is no number and a number other than 1 or 2 all end as no
    // preference.
    const auto u = value ? asUint(*value) : std::nullopt;
    return u ? colorSchemeFromPortal(*u) : std::nullopt;
}

// These words are written to the settings and read back on the next run, so changing them orphans
// stored values.
const QString darkText = QStringLiteral("dark");
const QString lightText = QStringLiteral("light");

} // namespace

std::optional<ThemeColorScheme> colorSchemeFromPortal(uint value) {
    if (value == 1)
        return ThemeColorScheme::dark;
    if (value == 2)
        return ThemeColorScheme::light;
    return std::nullopt;
}

ThemeColorScheme colorSchemeFromPalette(const QPalette &palette) {
    // Equal lightness counts as light. A window of 40 with text of 230 is dark.
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ThemeColorScheme::dark : ThemeColorScheme::light;
}

SystemColorScheme::SystemColorScheme(QObject *parent) : SystemColorScheme(nullptr, {}, parent) {}

SystemColorScheme::SystemColorScheme(QSettings *memory, QString key, QObject *parent)
    : QObject(parent), m_memory(memory), m_key(std::move(key)) {
    // The settings object is used but not owned, and must outlive this one. A stored text other
    // than the two words counts as nothing remembered.
    if (m_memory) {
        const QString kept = m_memory->value(m_key).toString();
        if (kept == darkText)
            m_remembered = ThemeColorScheme::dark;
        else if (kept == lightText)
            m_remembered = ThemeColorScheme::light;
    }
    // Taken after the memory is read, because scheme() consults it; the first signal then means a
    // real change from this starting value.
    m_last = scheme();
    if (qApp)
        qApp->installEventFilter(this);
}

void SystemColorScheme::follow() {
    if (m_following)
        return;
    m_following = true;
    // The slot is named as text and looked up at run time, so this string must match the
    // declaration of onSettingChanged.
    portal::readAndWatch(appearanceGroup, colorSchemeKey, this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)),
                         [this](const std::optional<QVariant> &value) {
                             answer(fromPortalValue(value));
                         });
}

ThemeColorScheme SystemColorScheme::scheme() const {
    if (m_portal)
        return *m_portal;
    if (!m_answered && m_remembered)
        return *m_remembered;
    return colorSchemeFromPalette(QGuiApplication::palette());
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event) {
    // The portal's answer is passed back unchanged; only the palette part of scheme() can differ.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update(m_portal);
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key,
                                         const QDBusVariant &value) {
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    answer(fromPortalValue(portal::unwrap(value.variant())));
}

void SystemColorScheme::answer(std::optional<ThemeColorScheme> portal) {
    // Set before update(), since scheme() stops using the remembered value once this is true.
    // Remembered dark, then an answer of 2: "light" is stored, scheme() turns light and the signal
    // goes out. An answer of 0 removes the key and leaves the choice to the palette.
    m_answered = true;
    if (m_memory && portal != m_remembered) {
        if (portal)
            m_memory->setValue(m_key, *portal == ThemeColorScheme::dark ? darkText : lightText);
        else
            m_memory->remove(m_key);
        m_remembered = portal;
    }
    update(portal);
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

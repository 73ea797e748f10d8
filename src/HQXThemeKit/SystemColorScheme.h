#pragma once

#include "HQXThemeKit/ThemeEngine.h"

#include <QObject>
#include <QPalette>

#include <optional>

class QDBusVariant;

namespace hqxthemekit {

// The desktop portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything else
// (0, no preference) says nothing.
std::optional<ThemeColorScheme> colorSchemeFromPortal(uint value);
// Dark when the palette's window colour is darker than its text.
ThemeColorScheme colorSchemeFromPalette(const QPalette &palette);

// Whether the desktop currently shows light or dark: the XDG desktop portal's setting
// (org.freedesktop.appearance / color-scheme) over the session bus, else the lightness of the
// application palette. Follows changes of either. Main thread only; needs a QGuiApplication.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    ThemeColorScheme scheme() const;
    // The portal's answer, none when there is no portal or it states no preference.
    std::optional<ThemeColorScheme> portalScheme() const { return m_portal; }

signals:
    void schemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void update(std::optional<ThemeColorScheme> portal);

    std::optional<ThemeColorScheme> m_portal;
    ThemeColorScheme m_last = ThemeColorScheme::light;
};

} // namespace hqxthemekit

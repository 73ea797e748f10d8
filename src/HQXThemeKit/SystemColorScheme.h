#pragma once

#include "HQXThemeKit/ThemeEngine.h"

#include <QObject>
#include <QPalette>

#include <optional>

class QDBusVariant;
class QSettings;

namespace hqxthemekit {

// The desktop portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything else
// (0, no preference) says nothing.
std::optional<ThemeColorScheme> colorSchemeFromPortal(uint value);
// Dark when the palette's window colour is darker than its text.
ThemeColorScheme colorSchemeFromPalette(const QPalette &palette);

// Whether the desktop currently shows light or dark: the XDG desktop portal's setting
// (org.freedesktop.appearance / color-scheme) over the session bus, else the lightness of the
// application palette. Follows changes of either. The portal is asked without waiting for it:
// its answer, when it comes, is a change like any other. Main thread only; needs a
// QGuiApplication.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    // The palette decides until the portal, asked on follow(), answers.
    explicit SystemColorScheme(QObject *parent = nullptr);
    // Until the portal answers, the scheme it stated on the last run (kept in `memory` under
    // `key`) stands, else the palette's; each answer is kept there.
    SystemColorScheme(QSettings *memory, QString key, QObject *parent = nullptr);

    // Asks the portal and follows its changes (once; later calls do nothing). Until then only
    // the palette (and the remembered scheme) count.
    void follow();

    ThemeColorScheme scheme() const;
    // The portal's answer, none when there is no portal or it states no preference.
    std::optional<ThemeColorScheme> portalScheme() const { return m_portal; }
    // Whether the portal has answered (or there is no session bus).
    bool answered() const { return m_answered; }

signals:
    void schemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void update(std::optional<ThemeColorScheme> portal);
    void answer(std::optional<ThemeColorScheme> portal);

    QSettings *m_memory = nullptr;
    QString m_key;
    std::optional<ThemeColorScheme> m_remembered;
    std::optional<ThemeColorScheme> m_portal;
    bool m_following = false;
    bool m_answered = false;
    ThemeColorScheme m_last = ThemeColorScheme::light;
};

} // namespace hqxthemekit

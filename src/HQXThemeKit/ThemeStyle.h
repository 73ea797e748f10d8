#pragma once
// The one style of every window: Fusion (which draws from the palette, unlike a desktop's native
// style) with the theme's colours where Fusion derives its own: check box and radio indicators
// outlined so that they show on a dark surface, the label of a destructive push button in the
// danger colour, and a focus ring in the accent colour drawn only after keyboard navigation.

#include <QProxyStyle>

#include "HQXThemeKit/ThemeDefinition.h"

class QAbstractButton;

namespace hqxthemekit {

class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThemeStyle();

    // Makes this style the application's (once) and feeds it `theme`: its colours and the
    // application palette follow.
    static ThemeStyle *apply(const AppThemeDefinition &theme);
    // The application's style when it is this one, else null.
    static ThemeStyle *current();

    void setTheme(const AppThemeDefinition &theme);
    const AppThemeDefinition &theme() const { return m_theme; }

    // A push button whose action destroys data: its label takes the danger colour.
    static void markDestructive(QAbstractButton *button);
    static bool isDestructive(const QWidget *widget);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

private:
    AppThemeDefinition m_theme;
};

} // namespace hqxthemekit

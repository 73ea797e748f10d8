#pragma once
// The one style of every window: Fusion (which draws from the palette, unlike a desktop's native
// style) with the theme's colours where Fusion derives its own: check box and radio indicators
// outlined so that they show on a dark surface, the label of a destructive push button in the
// danger colour, a focus ring in the accent colour drawn only after keyboard navigation, and the
// tabs of a tab widget given a tab look: flat titles on the window's background, the selected one
// on a rounded surface.

#include <QProxyStyle>

#include <optional>

#include "HQXThemeKit/ThemeDefinition.h"

class QAbstractButton;
class QTabWidget;

namespace hqxthemekit {

class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThemeStyle();

    // Makes this style the application's (once) and feeds it `theme`: its colours and the
    // application palette follow.
    static ThemeStyle *apply(const AppThemeDefinition &theme);
    // The application's style when it is this one or a proxy over it, else null.
    static ThemeStyle *current();

    void setTheme(const AppThemeDefinition &theme);
    const AppThemeDefinition &theme() const { return m_theme; }

    // A push button whose action destroys data: its label takes the danger colour.
    static void markDestructive(QAbstractButton *button);
    static bool isDestructive(const QWidget *widget);

    // Sizes of themed tabs, in pixels.
    struct TabLook {
        int hPadding = 6;  // each side of a tab's icon and title
        int vPadding = 5;  // above and below them
        int margin = 6;    // between the selected tab's surface and the bar's edges
        double radius = 7; // of the selected tab's surface
        bool operator==(const TabLook &) const = default;
    };
    // Draws the tabs of `tabs` in the theme's colours with `look`, centred over the page, and
    // lays them out again.
    static void setTabLook(QTabWidget *tabs, const TabLook &look);
    static std::optional<TabLook> tabLook(const QWidget *tabsOrBar);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    AppThemeDefinition m_theme;
};

} // namespace hqxthemekit

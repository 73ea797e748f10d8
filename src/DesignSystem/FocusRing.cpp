/*
 * Decides whether a widget's focus ring is drawn and in which colour, then hands the drawing to
 * the platform function of the same name. The colour and interface scale come from the theme
 * context found for the widget.
 */
#include "DesignSystem/FocusRing.h"

#include <QWidget>

#include "HQXThemeKit/ThemeContext.h"
#include "Platform/FocusRing.h"

namespace designsystem {

void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &face, double radius,
                    bool onAccent) {
    if (!platform::focusShown(widget))
        return;
    const hqxthemekit::ThemeContext *c = hqxthemekit::ThemeContext::of(widget);
    const auto &colors = c->theme().color;
    platform::paintFocusRing(painter, face, radius,
                             onAccent ? colors.onAccentColor() : colors.accentColor(),
                             c->uiScale());
}

} // namespace designsystem

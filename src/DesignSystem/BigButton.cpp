/*
 * Draws a themed push button whose colours and lengths come from bigButtonLook, a function of
 * theme, scale, primary flag and enabled state alone. BigButton keeps no computed look: sizeHint
 * and paintEvent each ask look() anew, which reads the theme context through tracker_. The
 * tracker's callback asks for a new layout and a repaint.
 */
#include "DesignSystem/BigButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/FocusRing.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

namespace designsystem {

using hqxthemekit::tokenColor;

BigButtonLook bigButtonLook(const hqxthemekit::AppThemeDefinition &theme, double k, bool primary,
                            bool enabled) {
    const auto &c = theme.color;
    BigButtonLook look;
    // A disabled primary button takes the quiet fill and outline, with dimmed text.
    look.filled = primary && enabled;
    look.radius = theme.radius.button * k;
    look.fill = tokenColor(look.filled ? c.accent : c.surfaceAlt);
    if (!enabled)
        look.text = tokenColor(c.textSecondary, 0.65);
    else
        look.text = tokenColor(primary ? c.onAccent : c.text);
    if (!look.filled) {
        // At least 1, so an unfilled button keeps an outline even if the theme's border width is
        // 0.
        look.strokeWidth = std::max(theme.border.width, 1.0);
        look.stroke = tokenColor(c.border);
    }
    look.shadow = look.filled && theme.shadow.style == QLatin1String("hard");
    if (look.shadow) {
        look.shadowColor = tokenColor(theme.shadow.color);
        // Stays (0, 0) without a shadow, so the size and paint code can use it unconditionally.
        look.shadowOffset = QPointF(3 * k, 3 * k);
    }
    // At k = 1.5 the side padding is 33 and the least height 69.
    look.padH = 22 * k;
    look.minHeight = 46 * k;
    return look;
}

BigButton::BigButton(const QString &title, bool primary, QWidget *parent)
    : QAbstractButton(parent), primary_(primary) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        updateGeometry();
        update();
    });
}

void BigButton::setPrimary(bool primary) {
    if (primary == primary_)
        return;
    primary_ = primary;
    update();
}

BigButtonLook BigButton::look() const {
    const hqxthemekit::ThemeContext *c = tracker_->context();
    return bigButtonLook(c->theme(), c->uiScale(), primary_, isEnabled());
}

QFont BigButton::labelFont() const {
    return tracker_->context()->sz(16, QFont::DemiBold, std::nullopt,
                                   hqxthemekit::ThemeFontRole::body);
}

QSize BigButton::sizeHint() const {
    const BigButtonLook l = look();
    const QFontMetricsF fm(labelFont());
    // At k = 1 a label 80 wide gives 80 + 44 = 124, or 127 with the shadow. Rounding up below
    // keeps a fractional width from clipping the text.
    const double w = fm.horizontalAdvance(text()) + 2 * l.padH + l.shadowOffset.x();
    const double h = std::max(l.minHeight, fm.height()) + l.shadowOffset.y();
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize BigButton::minimumSizeHint() const {
    return sizeHint();
}

void BigButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void BigButton::paintEvent(QPaintEvent *) {
    const BigButtonLook l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The face gives up the shadow's strip at the right and bottom: a 127 by 49 widget with offset
    // 3 has a 124 by 46 face, and the shifted shadow ends exactly at the widget's edge.
    const QRectF face = QRectF(rect()).adjusted(0, 0, -l.shadowOffset.x(), -l.shadowOffset.y());
    if (l.shadow) {
        QPainterPath shadow;
        shadow.addRoundedRect(face.translated(l.shadowOffset), l.radius, l.radius);
        p.fillPath(shadow, l.shadowColor);
    }
    QPainterPath shape;
    shape.addRoundedRect(face, l.radius, l.radius);
    p.fillPath(shape, isDown() ? l.fill.darker(108) : l.fill);
    if (l.strokeWidth > 0) {
        // A pen is centred on its path, so moving the path in by half the width keeps the whole
        // stroke inside the face.
        const double half = l.strokeWidth / 2;
        QPainterPath outline;
        outline.addRoundedRect(face.adjusted(half, half, -half, -half), l.radius, l.radius);
        p.strokePath(outline, QPen(l.stroke, l.strokeWidth));
    }
    // Painted after the fill and outline so that they do not cover it.
    paintFocusRing(p, this, face, l.radius, l.filled);
    p.setFont(labelFont());
    p.setPen(l.text);
    p.drawText(face.adjusted(l.padH, 0, -l.padH, 0), Qt::AlignCenter, text());
}

} // namespace designsystem

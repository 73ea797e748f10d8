/*
 * Measures and paints a button from one set of values. pillLook turns theme, scale and state into
 * a PillLook, which sizeHint and paintEvent both read afresh, so the measured and the painted
 * padding agree. Setters that can alter the size also call updateGeometry, as a theme change does;
 * a new colour needs only a repaint. Mouse and key handling is left to QAbstractButton.
 */
#include "DesignSystem/Pill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/SystemIcons.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

namespace designsystem {

using hqxthemekit::tokenColor;

PillLook pillLook(const hqxthemekit::AppThemeDefinition &theme, double k, bool pressed,
                  bool enabled, bool destructive) {
    const auto &c = theme.color;
    PillLook look;
    // A theme value of 900 or more becomes 999 whatever k is; a smaller one is scaled, so 10 at k
    // 1.5 gives 15.
    look.radius = theme.radius.pill >= 900 ? 999 : theme.radius.pill * k;
    look.fill = tokenColor(c.surfaceAlt, pressed ? 0.72 : 1.0);
    look.stroke = tokenColor(c.border);
    // A border width of 2 gives 1.6, and a width of 1 or less gives 0.8.
    look.strokeWidth = std::max(0.8 * theme.border.width, 0.8);
    look.text = tokenColor(destructive ? c.danger : c.text);
    look.opacity = enabled ? 1.0 : 0.45;
    look.padH = 12 * k;
    look.padV = 6 * k;
    return look;
}

Pill::Pill(const QString &title, QWidget *parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        updateGeometry();
        update();
    });
}

void Pill::setIconName(const QString &name) {
    iconName_ = name;
    updateGeometry();
    update();
}

void Pill::setDestructive(bool destructive) {
    destructive_ = destructive;
    update();
}

void Pill::setLabelFont(double size, QFont::Weight weight) {
    fontSize_ = size;
    weight_ = weight;
    updateGeometry();
    update();
}

PillLook Pill::look() const {
    const hqxthemekit::ThemeContext *c = tracker_->context();
    return pillLook(c->theme(), c->uiScale(), isDown(), isEnabled(), destructive_);
}

QFont Pill::labelFont() const {
    return tracker_->context()->sz(fontSize_, weight_, std::nullopt,
                                   hqxthemekit::ThemeFontRole::body);
}

double Pill::iconSide() const {
    // Rounded to a whole number, so the int cast in paintEvent loses nothing: a font height of 16
    // gives 15.2, then 15. Zero means no icon and no gap.
    return iconName_.isEmpty() ? 0 : std::round(QFontMetricsF(labelFont()).height() * 0.95);
}

QSize Pill::sizeHint() const {
    const PillLook l = look();
    const QFontMetricsF fm(labelFont());
    const double k = tracker_->context()->uiScale();
    const double icon = iconSide();
    // At k 1, a title 50 wide with an icon of 15 takes 50 + 24 + 20 = 94.
    const double w = fm.horizontalAdvance(text()) + 2 * l.padH + (icon > 0 ? icon + 5 * k : 0);
    const double h = std::max(fm.height(), icon) + 2 * l.padV;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize Pill::minimumSizeHint() const {
    return sizeHint();
}

void Pill::paintEvent(QPaintEvent *) {
    const PillLook l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);
    const double half = l.strokeWidth / 2;
    const QRectF face = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath shape;
    shape.addRoundedRect(face, l.radius, l.radius);
    p.fillPath(shape, l.fill);
    p.strokePath(shape, QPen(l.stroke, l.strokeWidth));
    paintFocusRing(p, this, face, l.radius);

    const double k = tracker_->context()->uiScale();
    // The face is already inset by half the outline; taking that half off the padding makes the
    // content start padH from the widget's edge, as sizeHint counted it.
    QRectF content = face.adjusted(l.padH - half, 0, -(l.padH - half), 0);
    const double icon = iconSide();
    if (icon > 0) {
        const QPixmap pm = SystemIcons::pixmap(iconName_, int(icon), l.text, devicePixelRatioF());
        p.drawPixmap(QPointF(content.left(), face.center().y() - icon / 2), pm);
        content.setLeft(content.left() + icon + 5 * k);
    }
    p.setFont(labelFont());
    p.setPen(l.text);
    p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace designsystem

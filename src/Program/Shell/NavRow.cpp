/*
 * Draws and sizes a sidebar row that behaves as a button. `paintEvent` asks `NavRowStyle::of` for
 * colours and shape from the current theme and the selection, then paints fill, bar, icon, focus
 * ring and title in that order, each over the one before. Lengths are kept in points and
 * multiplied by the theme context's UI scale only when measuring or painting. A change in the
 * context triggers both a new layout and a repaint, since fonts and colours may both differ.
 */
#include "Program/Shell/NavRow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "DesignSystem/SystemIcons.h"
#include "HQXThemeKit/ThemeContext.h"

namespace shell {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

// An unselected row returns early with no fill and the plain text colour. A style name other than
// "pill" and "square" ends in the last branch, so an unknown one still shows a selection.
NavRowStyle NavRowStyle::of(const hqxthemekit::AppThemeDefinition &theme, bool selected) {
    NavRowStyle s;
    const QString &style = theme.shape.tabStyle;
    const auto &c = theme.color;
    s.solid = selected && (style == QLatin1String("pill") || style == QLatin1String("square"));
    // Text on a solid accent fill needs the on-accent colour to be readable; on the pale fill the
    // accent itself is used.
    s.textColor = s.solid ? c.onAccentColor() : selected ? c.accentColor() : c.textColor();
    if (!selected)
        return s;
    if (style == QLatin1String("pill")) {
        s.fill = Fill::capsule;
        s.fillColor = c.accentColor();
    } else if (style == QLatin1String("square")) {
        s.fill = Fill::rounded;
        s.fillColor = c.accentColor();
        // The theme's radius is capped to suit a low row: a button radius of 12 becomes 8, while 4
        // stays 4.
        s.radius = std::min(8.0, theme.radius.button);
    } else {
        s.fill = Fill::rounded;
        s.fillColor = c.accentColor();
        s.fillColor.setAlphaF(0.14);
        s.radius = std::min(12.0, theme.radius.chip);
        s.leadingBar = style == QLatin1String("underline");
    }
    return s;
}

NavRow::NavRow(const QString &title, std::string icon, QWidget *parent)
    : QAbstractButton(parent), title_(title), icon_(std::move(icon)) {
    // The title is not set as the button's text, so assistive technology has to be given it here.
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab and F6; a click leaves the keyboard where it is (the pane it opens takes it).
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

// The keypad's Enter carries `KeypadModifier`, so that one modifier is ignored. With another, such
// as Ctrl+Return, the key goes on to the base class, which also handles Space.
void NavRow::keyPressEvent(QKeyEvent *event) {
    // Return opens the row's pane, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

double NavRow::scale() const {
    return ThemeContext::of(this)->uiScale();
}

// A repaint is enough: `sizeHint` measures the title in the selected weight in either state, so
// the row's size does not depend on the selection.
void NavRow::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void NavRow::setRowHeight(double points) {
    if (rowHeight_ == points)
        return;
    rowHeight_ = points;
    updateGeometry();
}

// The font's height is the floor, so large text is not cut off: 38 points at a scale of 1.5 give
// 57 pixels, or the line height if that is greater.
int NavRow::heightFor(double points) const {
    const ThemeContext *c = ThemeContext::of(this);
    const QFontMetrics fm(c->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    return std::max(qRound(points * c->uiScale()), fm.height());
}

QSize NavRow::sizeHint() const {
    const ThemeContext *c = ThemeContext::of(this);
    const double k = c->uiScale();
    const QFontMetrics fm(c->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    // Two margins of 12, the square icon as high as the font, a gap of 8 and the title. These must
    // match the offsets in `paintEvent`: at scale 1, with a font height of 18 and a title 100
    // wide, the hint is 150, and painting leaves 150 - 12 - 18 - 20 = 100 for the text.
    const int w = qRound(24 * k) + fm.height() + qRound(8 * k) + fm.horizontalAdvance(title_);
    return {w, heightFor(rowHeight_)};
}

void NavRow::paintEvent(QPaintEvent *) {
    const ThemeContext *c = ThemeContext::of(this);
    const double k = c->uiScale();
    // `neverSelected_` affects the drawing only; `isSelected` still reports what was set.
    const bool selected = selected_ && !neverSelected_;
    const NavRowStyle s = NavRowStyle::of(c->theme(), selected);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (s.fill == NavRowStyle::Fill::capsule) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.fillColor);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    } else if (s.fill == NavRowStyle::Fill::rounded) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.fillColor);
        p.drawRoundedRect(r, s.radius * k, s.radius * k);
    }
    if (s.leadingBar) {
        p.setBrush(c->theme().color.accentColor());
        // Centred vertically and left of the icon: at scale 1 in a row 38 high it starts 8 from
        // the top and spans x from 3 to 6, while the icon begins at 12.
        const QRectF bar(3 * k, (r.height() - 22 * k) / 2, 3 * k, 22 * k);
        p.drawRoundedRect(bar, 2, 2);
    }
    const QFont font =
        c->sz(15, selected ? QFont::DemiBold : QFont::Normal, std::nullopt, ThemeFontRole::body);
    p.setFont(font);
    const QFontMetrics fm(font);
    const double x = 12 * k;
    const int iconSize = fm.height();
    // The device pixel ratio is passed so that the icon stays sharp on high-density screens.
    const QPixmap icon = designsystem::SystemIcons::pixmap(QString::fromStdString(icon_), iconSize,
                                                           s.textColor, devicePixelRatioF());
    if (!icon.isNull())
        p.drawPixmap(QPointF(x, (r.height() - iconSize) / 2), icon);
    if (hasFocus()) {
        // The keyboard's place: a ring inside the row, in the accent (its text colour on one
        // filled with the accent).
        p.setBrush(Qt::NoBrush);
        p.setPen(
            QPen(s.solid ? s.textColor : c->theme().color.accentColor(), std::max(1.5, 1.5 * k)));
        // The inset keeps the whole stroke inside the widget, where it would otherwise be clipped
        // at the edges.
        const double inset = std::max(1.5, 1.5 * k);
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), 8 * k, 8 * k);
    }
    p.setPen(s.textColor);
    // The 20 is the gap of 8 after the icon plus the right margin of 12. A title too long for what
    // remains is elided.
    const QRectF textRect(x + iconSize + 8 * k, 0, r.width() - x - iconSize - 20 * k, r.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(title_, Qt::ElideRight, int(textRect.width())));
}

} // namespace shell

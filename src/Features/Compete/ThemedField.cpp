/*
 * A line edit that paints its own rounded box and then lets QLineEdit draw text and cursor on top.
 * Theme and scale arrive through the tracker's callback, which stores them for painting and
 * updates palette, margins and height.
 */
#include "Features/Compete/ThemedField.h"

#include "HQXThemeKit/ThemeContext.h"

#include <QPainter>

#include <algorithm>

#include <cmath>

namespace features::compete {

ThemedField::ThemedField(const QString &text, QWidget *parent) : QLineEdit(text, parent) {
    // The box is painted here; the style draws only the text and the cursor over it.
    setFrame(false);
    // The outline already shows focus, so the native macOS ring is turned off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
}

QPen ThemedField::outline() const {
    return hasFocus() ? QPen(theme_.color.accentColor(), 2) : QPen(theme_.color.borderColor(), 1);
}

void ThemedField::restyle(const hqxthemekit::ThemeContext *context) {
    theme_ = context->theme();
    scale_ = context->uiScale();
    QPalette p = palette();
    // The base class paints after the box, so an opaque base could cover it.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme_.color.textColor());
    p.setColor(QPalette::PlaceholderText, theme_.color.textSecondaryColor());
    p.setColor(QPalette::Highlight, theme_.color.accentColor());
    p.setColor(QPalette::HighlightedText, theme_.color.onAccentColor());
    setPalette(p);
    const int side = int(std::lround(12 * scale_));
    setTextMargins(side, 0, side, 0);
    setMinimumHeight(int(std::lround(44 * scale_)));
    update();
}

QSize ThemedField::minimumSizeHint() const {
    QSize size = QLineEdit::minimumSizeHint();
    if (placeholderText().isEmpty())
        return size;
    const QMargins margins = textMargins();
    // The style's own room around the text, as QLineEdit measures it, and the cursor's.
    const int room = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(placeholderText()))) +
                     margins.left() + margins.right() + 8;
    // Only ever widens: at scale 1 a 100.2 px placeholder needs 101 + 12 + 12 + 8 = 133 px.
    size.setWidth(std::max(size.width(), room));
    return size;
}

void ThemedField::paintEvent(QPaintEvent *event) {
    {
        // The inner scope ends this painter before QLineEdit opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPen pen = outline();
        // A stroke is centred on its path, so half the pen width keeps it inside the widget.
        const double inset = pen.widthF() / 2;
        p.setPen(pen);
        p.setBrush(fill());
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    }
    QLineEdit::paintEvent(event);
}

} // namespace features::compete

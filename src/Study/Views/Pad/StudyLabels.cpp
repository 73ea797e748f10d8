/*
 * Small widgets that follow the theme in two ways. The label and the button extend Qt's own
 * widgets and use a ThemeContextTracker, whose callback sets their font and colours; the capsule
 * and the icon read theme() and uiScale() whenever they measure or paint. A label's or icon's
 * colour is held as a function of the token set, not as a value, so it can be looked up again for
 * another theme. Sizes are given unscaled.
 */
#include "Study/Views/Pad/StudyLabels.h"

#include <QPainter>
#include <QPainterPath>

#include "HQXThemeKit/ThemeGeometry.h"

namespace studyviews {

using hqxthemekit::ThemeColorTokens;
using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;

QColor tokenText(const ThemeColorTokens &c) {
    return c.textColor();
}
QColor tokenTextSecondary(const ThemeColorTokens &c) {
    return c.textSecondaryColor();
}
QColor tokenAccent(const ThemeColorTokens &c) {
    return c.accentColor();
}

TokenLabel::TokenLabel(double size, QFont::Weight weight, TokenFn color, QWidget *parent,
                       std::optional<hqxthemekit::ThemeFontDesign> design)
    : QLabel(parent), m_size(size), m_weight(weight), m_token(std::move(color)), m_design(design) {
    // Keeps a text with < or & in it from being read as rich text.
    setTextFormat(Qt::PlainText);
    // restyle() gets the context as an argument and must not read m_tracker, which is unset until
    // the tracker's constructor has returned.
    m_tracker = new ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
}

void TokenLabel::setFontSize(double size) {
    // Lets callers pass the size on each sync without setting font and palette again.
    if (size == m_size)
        return;
    m_size = size;
    restyle(m_tracker->context());
}

void TokenLabel::restyle(ThemeContext *context) {
    setFont(context->sz(m_size, m_weight, m_design, hqxthemekit::ThemeFontRole::body));
    m_color = m_token(context->theme().color);
    // Starts from the current palette, so the roles not set here keep their colours.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_color);
    p.setColor(QPalette::Text, m_color);
    setPalette(p);
}

WarningCapsule::WarningCapsule(QWidget *parent) : ThemedWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WarningCapsule::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    // The hint's width depends on the text, and under the Fixed policy the layout takes the width
    // from the hint.
    updateGeometry();
    update();
}

// Hides QWidget::font(), which is not virtual. Measuring and painting both call this one, so the
// capsule fits the text it draws.
QFont WarningCapsule::font() const {
    return theme().scaledFont(12, uiScale(), QFont::DemiBold, std::nullopt,
                              hqxthemekit::ThemeFontRole::body);
}

QSize WarningCapsule::sizeHint() const {
    const QFontMetricsF m(font());
    const double k = uiScale();
    // Adds 10 points at each side and 4 above and below: at scale 1.5 a text of 80 by 18 pixels
    // gives 110 by 30.
    return QSizeF(m.horizontalAdvance(m_text) + 20 * k, m.height() + 8 * k).toSize();
}

void WarningCapsule::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor warning = theme().color.warningColor();
    QColor fill = warning;
    fill.setAlphaF(0.14f);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Half the height as radius makes both ends semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(warning);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, m_text);
}

SymbolIcon::SymbolIcon(Symbol symbol, double size, TokenFn color, QWidget *parent)
    : ThemedWidget(parent), m_symbol(symbol), m_size(size), m_color(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolIcon::setSymbol(Symbol symbol, TokenFn color) {
    m_symbol = symbol;
    m_color = std::move(color);
    // A repaint is enough, as the size hint does not depend on the symbol.
    update();
}

QSize SymbolIcon::sizeHint() const {
    // An icon of size 40 at scale 1 takes a square of 48 pixels.
    const int side = qRound(m_size * uiScale() * 1.2);
    return {side, side};
}

void SymbolIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color(theme().color);
    const double s = std::min(width(), height());
    // The symbols are drawn on a 24 by 24 grid, centred in the largest square that fits. The move
    // comes before the scaling because its offset is in widget pixels. With a side of 48 one unit
    // is 2 pixels, so the 1.8 pen draws 3.6 wide.
    p.translate((width() - s) / 2, (height() - s) / 2);
    p.scale(s / 24, s / 24);
    if (m_symbol == Symbol::ear) {
        // An outer helix and the inner fold of an ear.
        QPainterPath outer;
        outer.moveTo(7, 9);
        outer.cubicTo(7, 4.5, 10.5, 2, 13.5, 2);
        outer.cubicTo(17, 2, 19.5, 4.8, 19.5, 8.5);
        outer.cubicTo(19.5, 12, 16.5, 13, 15.5, 15.5);
        outer.cubicTo(14.5, 18.5, 14, 22, 10.5, 22);
        outer.cubicTo(8.5, 22, 7, 20.5, 7, 18.5);
        QPainterPath inner;
        inner.moveTo(10.5, 9.5);
        inner.cubicTo(10.5, 7, 12, 5.5, 13.5, 5.5);
        inner.cubicTo(15.5, 5.5, 16.5, 7, 16.5, 8.5);
        inner.cubicTo(16.5, 10.5, 14, 11, 13.5, 13);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(outer);
        p.drawPath(inner);
        return;
    }
    // The other two symbols share a disc in the token's colour, with a white mark stroked over it.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (m_symbol == Symbol::checkmarkCircleFill) {
        p.drawPolyline(QList<QPointF>{{7, 12.5}, {10.5, 16}, {17, 8.5}});
    } else {
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    }
}

PrimaryButton::PrimaryButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, so the pad goes on receiving keys.
    setFocusPolicy(Qt::NoFocus);
    new ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
}

void PrimaryButton::restyle(ThemeContext *context) {
    const auto &t = context->theme();
    const double k = context->uiScale();
    setFont(context->sz(16, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    // Each arg() call fills the lowest numbers still open, so the calls must keep this order: the
    // two colours, the radius, the vertical and horizontal padding, then the darker accent for a
    // pressed button.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                 " border-radius: %3px; padding: %4px %5px; }"
                                 "QPushButton:pressed { background: %6; }")
                      .arg(t.color.accentColor().name(), t.color.onAccentColor().name())
                      .arg(qRound(t.radius.button * k))
                      .arg(qRound(10 * k))
                      .arg(qRound(22 * k))
                      .arg(t.color.accentColor().darker(115).name()));
}

} // namespace studyviews

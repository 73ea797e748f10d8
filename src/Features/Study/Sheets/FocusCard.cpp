/*
 * Draws a clickable card with an icon, a count and a title stacked from top to bottom. setCard
 * stores the data and passes the title to the button's text, which both sizing and painting read
 * back. Sizes, fonts and colours are taken from the theme context on each call rather than cached,
 * so a theme change needs just a new layout and a repaint. The height in sizeHint and the vertical
 * steps in paintEvent use the same constants and must change together.
 */
#include "Features/Study/Sheets/FocusCard.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/SystemIcons.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "HQXThemeKit/ThemeContext.h"

namespace studysheets {

namespace {

// Points, times the interface size; the outline's width is not scaled.
constexpr double kPad = 10;
constexpr double kGap = 4;
constexpr double kIcon = 16;
constexpr double kRadius = 10;

} // namespace

FocusCardButton::FocusCardButton(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        updateGeometry();
        update();
    });
}

void FocusCardButton::setCard(const FocusCard &card) {
    // An equal card returns early, so setting the same data again costs no layout or repaint.
    if (card == card_)
        return;
    card_ = card;
    setAccessibleName(qs(card.accessibleName));
    setText(qs(card.title));
    updateGeometry();
    update();
}

QFont FocusCardButton::countFont() const {
    const auto s = textStyle(TextRole::title3);
    return tracker_->context()->sz(s.size, s.weight, std::nullopt, s.role);
}

QFont FocusCardButton::titleFont() const {
    const auto s = textStyle(TextRole::caption);
    return tracker_->context()->sz(s.size, s.weight, std::nullopt, s.role);
}

double FocusCardButton::k() const {
    return tracker_->context()->uiScale();
}

QSize FocusCardButton::sizeHint() const {
    const QFontMetricsF count(countFont());
    const QFontMetricsF title(titleFont());
    // At scale 1 the fixed part is 2 * 10 + 16 + 2 * 4 = 44, plus the height of one count line and
    // one title line.
    const double h = (2 * kPad + kIcon + 2 * kGap) * k() + count.height() + title.height();
    return {int(std::ceil(2 * kPad * k() + title.horizontalAdvance(text()))), int(std::ceil(h))};
}

QSize FocusCardButton::minimumSizeHint() const {
    // The width may fall below the title's because paintEvent shrinks and then cuts it; the height
    // has no such fallback.
    return {qRound(60 * k()), sizeHint().height()};
}

void FocusCardButton::paintEvent(QPaintEvent *) {
    const auto &c = tracker_->context()->theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = card_.selected;
    const double line = selected ? 2 : 1;
    // A stroke is centred on its path, so insetting by half its width keeps it inside the widget:
    // 1 on each side for the selected width of 2.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius * k(), kRadius * k());
    QColor fill = c.accentColor();
    fill.setAlphaF(0.08);
    p.fillPath(path, selected ? fill : c.surfaceColor());
    p.strokePath(path, QPen(selected ? c.accentColor() : c.borderColor(), line));
    // The ring sits inside the outline; its radius drops by the same inset, from 10 to 8 for a
    // selected card at scale 1.
    designsystem::paintFocusRing(p, this, QRectF(rect()).adjusted(line, line, -line, -line),
                                 kRadius * k() - line);

    const double pad = kPad * k();
    double y = pad;
    const QColor iconColor = selected ? c.accentColor() : c.textSecondaryColor();
    p.drawPixmap(QPointF(pad, y),
                 designsystem::SystemIcons::pixmap(qs(card_.icon), qRound(kIcon * k()), iconColor,
                                                   devicePixelRatioF()));
    y += (kIcon + kGap) * k();
    const QFont count = countFont();
    const QFontMetricsF countMetrics(count);
    p.setFont(count);
    p.setPen(c.textColor());
    // drawText takes a baseline, so the ascent is added to the top of the line held in y.
    p.drawText(QPointF(pad, y + countMetrics.ascent()), qs(card_.count));
    y += countMetrics.height() + kGap * k();

    // One line: the title shrinks to 80 % before it is cut.
    QFont title = titleFont();
    const double room = width() - 2 * pad;
    const double full = QFontMetricsF(title).horizontalAdvance(text());
    // With a 12 pixel font, full 100 and room 90 give floor(10.8) = 10; room 50 stops at 0.8 and
    // gives floor(9.6) = 9, and the elision below cuts the rest. A font sized in points reports a
    // pixel size of -1 and is left alone.
    if (full > room && full > 0 && title.pixelSize() > 0)
        title.setPixelSize(
            std::max(1, int(std::floor(title.pixelSize() * std::max(0.8, room / full)))));
    const QFontMetricsF titleMetrics(title);
    p.setFont(title);
    p.setPen(c.textSecondaryColor());
    p.drawText(QPointF(pad, y + titleMetrics.ascent()),
               titleMetrics.elidedText(text(), Qt::ElideRight, room));
}

} // namespace studysheets

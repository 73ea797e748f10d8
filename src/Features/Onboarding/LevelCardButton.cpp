/*
 * Draws one level card and keeps it in step with the theme. The tracker's callback asks for a new
 * layout and a repaint, and sizeHint and paintEvent then read scale, colours and fonts afresh from
 * the tracker's context, so no style is stored here. Pressing and the clicked signal come from
 * QAbstractButton.
 */
#include "Features/Onboarding/LevelCardButton.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/FocusRing.h"
#include "HQXThemeKit/ThemeContext.h"

namespace onboarding {

using hqxthemekit::ThemeFontRole;

LevelCardButton::LevelCardButton(LevelCard card, QWidget *parent)
    : QAbstractButton(parent), card_(std::move(card)),
      tracker_(new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
          // sizeHint depends on the interface scale, so the layout must ask for it again; update
          // alone would only repaint at the old size.
          updateGeometry();
          update();
      })) {
    setCursor(Qt::PointingHandCursor);
    // paintEvent draws the code and name itself, so a screen reader gets both from this name.
    setAccessibleName(QString::fromStdString(card_.code + ", " + card_.name));
    setText(QString::fromStdString(card_.code));
}

// The size depends on the scale alone, not on the name's length: 92 x 70 at scale 1, 138 x 105 at
// 1.5.
QSize LevelCardButton::sizeHint() const {
    const double k = tracker_->context()->uiScale();
    return {qRound(92 * k), qRound(70 * k)};
}

void LevelCardButton::paintEvent(QPaintEvent *) {
    const hqxthemekit::ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const auto &colors = c->theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const double line = card_.recommended ? 2 : 1;
    // A pen is centred on its path, so the box moves in by half the line width; otherwise the
    // outer half of the outline would be clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor fill = colors.surfaceColor();
    QColor outline = colors.borderColor();
    if (card_.recommended) {
        fill = colors.accentColor();
        fill.setAlphaF(0.08f);
        outline = colors.accentColor();
    }
    QPainterPath path;
    path.addRoundedRect(box, 12 * k, 12 * k);
    p.fillPath(path, fill);
    p.setPen(QPen(outline, line));
    p.drawPath(path);

    const QFont codeFont = c->sz(20, QFont::Bold, std::nullopt, ThemeFontRole::title);
    QFont nameFont = c->sz(11, QFont::Normal, std::nullopt, ThemeFontRole::body);
    const QString name = QString::fromStdString(card_.name);
    // One line, shrinking to at most 0.8 of its size to fit.
    const double room = box.width() - 8 * k;
    // The size shrinks in proportion to the excess, but not below 0.8. A 20 pixel font with a name
    // 1.5 times too wide would need 13, so it stops at 16 and the name is elided below. pixelSize
    // is -1 for a font set in points, which is left alone.
    const double wide = QFontMetricsF(nameFont).horizontalAdvance(name);
    if (wide > room && nameFont.pixelSize() > 0)
        nameFont.setPixelSize(std::max(qRound(nameFont.pixelSize() * 0.8),
                                       qRound(nameFont.pixelSize() * room / wide)));

    // Measured only after the name font has its final size, so that the two lines are centred as
    // one block by their real heights.
    const QFontMetricsF codeMetrics(codeFont);
    const QFontMetricsF nameMetrics(nameFont);
    const double gap = 4 * k;
    const double total = codeMetrics.height() + gap + nameMetrics.height();
    const double top = box.center().y() - total / 2;
    p.setFont(codeFont);
    p.setPen(colors.textColor());
    p.drawText(QRectF(box.left(), top, box.width(), codeMetrics.height()), Qt::AlignCenter,
               QString::fromStdString(card_.code));
    p.setFont(nameFont);
    p.setPen(colors.textSecondaryColor());
    // This limit is 4 * k wider than the room used for shrinking, which leaves some slack for the
    // rounded pixel size.
    const QString shown = nameMetrics.elidedText(name, Qt::ElideRight, box.width() - 4 * k);
    p.drawText(
        QRectF(box.left(), top + codeMetrics.height() + gap, box.width(), nameMetrics.height()),
        Qt::AlignCenter, shown);
    // Inside the outline with a gap, so that it stands apart from the accent outline of the
    // recommended card.
    const double inset = line + 2 * k;
    // The radius shrinks by the same inset, which keeps the ring's corners parallel to the box: at
    // scale 1 a recommended card has inset 4 and radius 8.
    designsystem::paintFocusRing(p, this, box.adjusted(inset, inset, -inset, -inset),
                                 12 * k - inset);
}

} // namespace onboarding

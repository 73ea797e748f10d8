/*
 * Paints three display widgets from data handed over in their constructors; none has a setter, so
 * new data needs a new widget. Each holds a theme tracker whose callback asks for a new layout and
 * a repaint, because size hints follow the UI scale and colours follow the theme. Lengths are kept
 * in points and multiplied by the scale k where they are used, so the size hints, the painting and
 * the heatmap's hit test have to agree on the same formulas.
 */
#include "Features/Stats/StatsCards.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"

namespace features::stats {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;

namespace {

// These four are unscaled points: code using one multiplies it by k exactly once.
constexpr double kCircle = 28;
constexpr double kRing = 46;
constexpr double kCell = 16;
constexpr double kGap = 4;

using designsystem::qs;

} // namespace

QColor toneColor(const hqxthemekit::AppThemeDefinition &theme, Ring::Tone tone) {
    switch (tone) {
    case Ring::Tone::warning:
        return theme.color.warningColor();
    case Ring::Tone::accent:
        return theme.color.accentColor();
    case Ring::Tone::positive:
        return theme.color.positiveColor();
    }
    // Reached only by a value outside the three cases above, which then gets the accent colour.
    return theme.color.accentColor();
}

// ---- WeekRow

WeekRow::WeekRow(std::vector<WeekCell> cells, QWidget *parent)
    : QWidget(parent), cells_(std::move(cells)),
      tracker_(new ThemeContextTracker(this, [this](ThemeContext *) {
          // Both hints depend on the scale and the label font, so a context change needs a new
          // layout pass as well as a repaint.
          updateGeometry();
          update();
      })) {
    // The width may shrink towards minimumSizeHint(), while the height stays at the hint, which
    // has no spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QStringList names;
    for (const WeekCell &c : cells_)
        names << qs(c.accessibleText);
    setAccessibleName(names.join(QStringLiteral(", ")));
}

// The width is in pixels but the result is in unscaled points, so the caller multiplies it by k.
// At k = 1 the wide spacing needs 7 * 28 + 6 * 10 = 256 pixels: 256 gives 10 and 255 gives 3.
double WeekRow::spacingFor(double width, double k) {
    return width >= (7 * kCircle + 6 * 10) * k ? 10 : 3;
}

QSize WeekRow::sizeHint() const {
    const double k = tracker_->context()->uiScale();
    const QFont label =
        tracker_->context()->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    // Label height, a 4-point gap and the circle, the same sum paintEvent() uses to place the
    // circle. Rounding up keeps the lowest pixels from being cut off.
    const int h = int(std::ceil(QFontMetricsF(label).height() + 4 * k + kCircle * k));
    return {int(std::ceil((7 * kCircle + 6 * 10) * k)), h};
}

// The width with the narrow spacing, 7 * 28 + 6 * 3 = 214 points, below which seven circles no
// longer fit.
QSize WeekRow::minimumSizeHint() const {
    const double k = tracker_->context()->uiScale();
    return {int(std::ceil((7 * kCircle + 6 * 3) * k)), sizeHint().height()};
}

void WeekRow::paintEvent(QPaintEvent *) {
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const auto &color = c->theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont =
        c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const double labelH = QFontMetricsF(labelFont).height();
    const double spacing = spacingFor(width(), k) * k;
    const double d = kCircle * k;
    const double total = 7 * d + 6 * spacing;
    // Centres the seven cells. When the widget is narrower than they are, the row starts at the
    // left edge instead of at a negative x, so the overflow falls on the right.
    double x = std::max(0.0, (width() - total) / 2);
    for (const WeekCell &cell : cells_) {
        p.setFont(labelFont);
        p.setPen(color.textSecondaryColor());
        // The label may use half the gap on either side of its circle, so a text slightly wider
        // than the circle still fits and neighbouring labels do not overlap.
        p.drawText(QRectF(x - spacing / 2, 0, d + spacing, labelH), Qt::AlignCenter,
                   qs(cell.label));
        const QRectF circle(x, labelH + 4 * k, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(cell.studied ? color.accentColor() : color.surfaceAltColor());
        p.drawEllipse(circle);
        if (cell.studied) {
            // The check mark, drawn: the icon table has no plain check.
            QPainterPath check;
            // The points of the check are offsets from the circle's centre, scaled by k, so the
            // mark grows with the circle.
            const QPointF o = circle.center();
            check.moveTo(o + QPointF(-5, 0.5) * k);
            check.lineTo(o + QPointF(-1.5, 4) * k);
            check.lineTo(o + QPointF(5, -3.5) * k);
            p.setPen(
                QPen(color.onAccentColor(), 2.2 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
        }
        if (cell.today) {
            p.setPen(QPen(color.textColor(), 1.5 * k));
            p.setBrush(Qt::NoBrush);
            // Inset by half the 1.5-point pen, so the outline's outer edge meets the circle's edge
            // and does not spread into the gap or past the widget's bottom.
            p.drawEllipse(circle.adjusted(0.75 * k, 0.75 * k, -0.75 * k, -0.75 * k));
        }
        x += d + spacing;
    }
}

// ---- HealthRing

HealthRing::HealthRing(Ring ring, QWidget *parent)
    : QWidget(parent), ring_(std::move(ring)),
      tracker_(new ThemeContextTracker(this, [this](ThemeContext *) {
          updateGeometry();
          update();
      })) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qs(ring_.accessibleText));
}

QSize HealthRing::sizeHint() const {
    const int side = int(std::ceil(kRing * tracker_->context()->uiScale()));
    return {side, side};
}

// Draws the faint ring, then the arc over it, then the number. The number is the raw count, even
// where the arc has been clamped to a full turn.
void HealthRing::paintEvent(QPaintEvent *) {
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const QColor tone = toneColor(c->theme(), ring_.tone);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = 5 * k;
    const double side = kRing * k;
    // A pen is centred on its path, so the box is inset by half the stroke to keep the whole ring
    // inside the widget.
    const QRectF box(stroke / 2, stroke / 2, side - stroke, side - stroke);
    QColor faint = tone;
    faint.setAlphaF(0.18);
    p.setPen(QPen(faint, stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(box);
    // The denominator is raised to at least 1, so zero does not divide. The clamp stops a count
    // above the denominator at one full turn: 5 of 4 gives 1.0.
    const double fraction =
        std::clamp(double(ring_.count) / std::max(ring_.denominator, 1), 0.0, 1.0);
    if (fraction > 0) {
        // The arc starts at twelve o'clock (90 degrees) and its negative span runs clockwise. A
        // count of 3 out of 4 gives a span of -0.75 * 360 * 16 = -4320.
        p.setPen(QPen(tone, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are counter-clockwise sixteenths of a degree from three o'clock.
        p.drawArc(box, 90 * 16, -int(std::round(fraction * 360 * 16)));
    }
    p.setPen(c->theme().color.textColor());
    p.setFont(c->sz(14, QFont::Bold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::number(ring_.count));
}

// ---- Heatmap

Heatmap::Heatmap(std::vector<std::vector<CalendarCell>> weeks, QWidget *parent)
    : QWidget(parent), weeks_(std::move(weeks)),
      tracker_(new ThemeContextTracker(this, [this](ThemeContext *) {
          updateGeometry();
          update();
      })) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMouseTracking(true);
}

double Heatmap::cellRadius(double chipRadius, double k) {
    const double r = chipRadius * k;
    // The limit of 3 is in pixels and does not grow with k: a chip radius of 2 at k = 1.25 gives
    // 2.5, and 8 gives 3. An infinite or NaN product gives square corners.
    return std::isfinite(r) ? std::clamp(r, 0.0, 3.0) : 0.0;
}

QSize Heatmap::sizeHint() const {
    const double k = tracker_->context()->uiScale();
    // Counted as a double so that an empty calendar yields -1 gaps, which the max turns into 0,
    // instead of wrapping around. Twelve weeks at k = 1 make 12 * 16 + 11 * 4 = 236 pixels.
    const double columns = double(weeks_.size());
    return {int(std::ceil((columns * kCell + std::max(columns - 1, 0.0) * kGap) * k)),
            int(std::ceil((7 * kCell + 6 * kGap) * k))};
}

// Reverses the placement in paintEvent(): dividing by the pitch gives the week and the day, and
// the remainder tells cell from gap. Future days are found too, although they are not painted. The
// pointer refers into weeks_ and must not outlive the widget.
const CalendarCell *Heatmap::cellAt(const QPoint &pos) const {
    const double k = tracker_->context()->uiScale();
    const double pitch = (kCell + kGap) * k;
    // Tested before the casts: a small negative quotient would truncate to 0 and hit the first
    // cell, and a larger one has no unsigned value.
    if (pos.x() < 0 || pos.y() < 0)
        return nullptr;
    const auto w = std::size_t(pos.x() / pitch);
    const auto d = std::size_t(pos.y() / pitch);
    if (w >= weeks_.size() || d >= weeks_[w].size())
        return nullptr;
    // At k = 1 the pitch is 20: x = 36 is 16 into column 1 and still counts as the cell, while x =
    // 37 is 17 into it and lies in the gap.
    if (pos.x() - double(w) * pitch > kCell * k || pos.y() - double(d) * pitch > kCell * k)
        return nullptr;
    return &weeks_[w][d];
}

bool Heatmap::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        if (const CalendarCell *cell = cellAt(help->pos()))
            QToolTip::showText(help->globalPos(), qs(cell->tooltip), this);
        else
            QToolTip::hideText();
        // Tooltip events end here even over a gap, where hideText() has removed the text of the
        // cell left behind.
        return true;
    }
    return QWidget::event(e);
}

void Heatmap::paintEvent(QPaintEvent *) {
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const auto &theme = c->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = cellRadius(theme.radius.chip, k);
    const double pitch = (kCell + kGap) * k;
    const QColor empty = theme.color.surfaceAltColor();
    const QColor positive = theme.color.positiveColor();
    for (std::size_t w = 0; w < weeks_.size(); ++w) {
        for (std::size_t d = 0; d < weeks_[w].size(); ++d) {
            const CalendarCell &cell = weeks_[w][d];
            // Skipped days leave blank space, unlike past days without study, which are drawn in
            // the empty colour.
            if (cell.future)
                continue;
            QColor fill = empty;
            if (cell.opacity > 0) {
                fill = positive;
                fill.setAlphaF(cell.opacity);
            }
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(double(w) * pitch, double(d) * pitch, kCell * k, kCell * k),
                              radius, radius);
        }
    }
}

} // namespace features::stats

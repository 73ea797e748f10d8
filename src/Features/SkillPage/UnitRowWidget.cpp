/*
 * Draws one unit row as a button and works out where each piece of it lies. The free functions
 * measure texts and place boxes: first everything on one line, then, if the title would be cut
 * there, on two. The layout asks for a height through rowHeight and painting takes its boxes from
 * rowGeometry; both make the same one-line test, and must go on doing so, or the row would be
 * drawn in a height meant for the other arrangement. The widget keeps just the row and a theme
 * tracker, reading scale and fonts afresh for each measurement and paint.
 */
#include "Features/SkillPage/UnitRowWidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/PlantTreeIcon.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"
#include "Localization/Localization.h"

namespace skillpage {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;
using hqxthemekit::tokenColor;

namespace {

using designsystem::qs;

// Translated on the first call and then kept, so measuring and painting work with the same string.
const QString &nextLabel() {
    static const QString text = qs(l10n::tr("Tiếp theo"));
    return text;
}

} // namespace

// The height of a one-line row: at least 42k, more when the title font needs it with 4k above and
// below. At k = 1 a title 18 high asks for 26 and gets 42, while one 40 high gets 48.
double rowHeight(double k, const RowFonts &fonts) {
    return std::max({42 * k, QFontMetricsF(fonts.title).height() + 8 * k, 20 * k + 8 * k});
}

namespace {

// Rounded up so that a box is not a fraction narrower than its text. titleWhole relies on the
// title's box and its test both using this value.
double textWidth(const QFont &font, const QString &text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

double textHeight(const QFont &font) {
    return QFontMetricsF(font).height();
}

// The heights of the two lines of a row that needs two: the title's, and the figures'.
std::pair<double, double> lineHeights(double k, const RowFonts &f) {
    // Fonts and scale alone decide here, whether or not the row has a marker, a fruit count or a
    // best round, so gaining one of these does not change the height of a row already on two
    // lines.
    const double first = std::max(textHeight(f.title), textHeight(f.next));
    const double second =
        std::max({textHeight(f.progress), 20 * k, textHeight(f.fruit), textHeight(f.best)});
    return {first, second};
}

// The width placeStrip will use, so the two must change together. Eight plants at k = 1 take 8 *
// 14 + 7 * 2 = 126, and a "+n" adds 2 and its text. The early return also keeps size() - 1 from
// wrapping on an empty strip.
double stripWidth(const UnitRow &row, double k, const RowFonts &f) {
    if (row.strip.empty())
        return 0;
    double w = row.strip.size() * 14 * k + (row.strip.size() - 1) * 2 * k;
    if (row.more)
        w += 2 * k + textWidth(f.more, qs(*row.more));
    return w;
}

// Places the strip (and its "+n") from `x` on the line centred at `cy`.
void placeStrip(RowGeometry &g, const UnitRow &row, double x, double cy, double k,
                const RowFonts &f) {
    for (size_t i = 0; i < row.strip.size(); ++i) {
        g.plants.push_back(QRectF(x, cy - 10 * k, 14 * k, 20 * k));
        // The step includes the 2k space, so after the last plant x is already where "+n" begins:
        // eight plants from 100 end at 226 and the text starts at 228.
        x += 14 * k + 2 * k;
    }
    if (!row.strip.empty() && row.more) {
        const double tw = textWidth(f.more, qs(*row.more));
        g.more = QRectF(x, cy - textHeight(f.more) / 2, tw, textHeight(f.more));
    }
}

// Lays `text` of `font` right-aligned at `right` on the line centred at `cy`; returns its left
// edge less the gap.
double placeRight(QRectF &box, const QFont &font, const QString &text, double right, double cy,
                  double gap) {
    const double tw = textWidth(font, text);
    box = QRectF(right - tw, cy - textHeight(font) / 2, tw, textHeight(font));
    return box.left() - gap;
}

double placeNext(RowGeometry &g, const RowFonts &f, double right, double cy, double k, double gap) {
    const double tw = textWidth(f.next, nextLabel());
    // The icon is as high as the label's ascent, rounded to a whole size because painting asks for
    // its pixmap with an int width.
    const double icon = std::round(QFontMetricsF(f.next).ascent());
    g.nextText = QRectF(right - tw, cy - textHeight(f.next) / 2, tw, textHeight(f.next));
    g.nextIcon = QRectF(right - tw - 4 * k - icon, cy - icon / 2, icon, icon);
    return g.nextIcon.left() - gap;
}

// The row on one line, as drawn when its title shows whole there.
RowGeometry oneLine(const UnitRow &row, double width, double height, double k, const RowFonts &f) {
    RowGeometry g;
    const double gap = 10 * k;
    const double cy = height / 2;

    // Right side first, from the right edge: next marker, best, fruit.
    double right = width - 14 * k;
    // Each piece placed moves `right` to its own left edge less the gap, so an absent piece leaves
    // no hole and the next one moves up to the edge.
    if (row.next)
        right = placeNext(g, f, right, cy, k, gap);
    if (row.bestText)
        right = placeRight(g.best, f.best, qs(*row.bestText), right, cy, gap);
    if (row.fruitText)
        right = placeRight(g.fruit, f.fruit, qs(*row.fruitText), right, cy, gap);
    // The flexible space before them is at least 4.
    right += gap - 4 * k;

    double x = 14 * k;
    const double status = std::round(QFontMetricsF(f.title).ascent());
    g.status = QRectF(x, cy - status / 2, status, status);
    x += status + gap;

    // The strip and the progress never shrink; the title takes what is left.
    const double strip = stripWidth(row, k, f);
    const double progressWidth = textWidth(f.progress, qs(row.progressText));
    const double fixed = progressWidth + (strip > 0 ? gap + strip : 0);
    // At width 400 and k = 1 with nothing on the right, `right` is 392. With a status icon of 14,
    // x is 38; a progress text of 90 and a strip of 126 make `fixed` 226, leaving the title 392 -
    // 38 - 10 - 226 = 118. A title of 150 is then cut to 118, which titleWhole notices. The lower
    // bound of 0 covers rows too narrow for even the fixed pieces.
    const double titleWidth =
        std::max(0.0, std::min(textWidth(f.title, qs(row.title)), right - x - gap - fixed));
    g.title = QRectF(x, cy - textHeight(f.title) / 2, titleWidth, textHeight(f.title));
    x += titleWidth + gap;
    g.progress = QRectF(x, cy - textHeight(f.progress) / 2, progressWidth, textHeight(f.progress));
    x += progressWidth;
    if (strip > 0)
        placeStrip(g, row, x + gap, cy, k, f);
    return g;
}

// The row on two lines: the status, the title and the next marker above; the progress, the
// strip, the fruit count and the best round below, under the title.
RowGeometry twoLines(const UnitRow &row, double width, double height, double k, const RowFonts &f) {
    RowGeometry g;
    g.twoLines = true;
    const double gap = 10 * k;
    const auto [first, second] = lineHeights(k, f);
    // Centres both lines and the 4k between them. With lines of 20 each at k = 1 and a height of
    // 52, top is 4, so the centres fall at 14 and 38.
    const double top = (height - (first + 4 * k + second)) / 2;
    const double cy1 = top + first / 2;
    const double cy2 = top + first + 4 * k + second / 2;

    double right = width - 14 * k;
    if (row.next)
        right = placeNext(g, f, right, cy1, k, gap);
    right += gap - 4 * k;
    double x = 14 * k;
    const double status = std::round(QFontMetricsF(f.title).ascent());
    g.status = QRectF(x, cy1 - status / 2, status, status);
    x += status + gap;
    // Beside a marker the title ends at least 8k before its icon: placeNext took off 10k, 6k came
    // back above, and 4k is kept here.
    const double titleWidth =
        std::max(0.0, std::min(textWidth(f.title, qs(row.title)), right - x - 4 * k));
    g.title = QRectF(x, cy1 - textHeight(f.title) / 2, titleWidth, textHeight(f.title));

    double below = width - 14 * k;
    if (row.bestText)
        below = placeRight(g.best, f.best, qs(*row.bestText), below, cy2, gap);
    if (row.fruitText)
        placeRight(g.fruit, f.fruit, qs(*row.fruitText), below, cy2, gap);
    const double progressWidth = textWidth(f.progress, qs(row.progressText));
    // x still stands after the status icon, so the progress starts exactly under the title.
    g.progress = QRectF(x, cy2 - textHeight(f.progress) / 2, progressWidth, textHeight(f.progress));
    if (!row.strip.empty())
        placeStrip(g, row, x + progressWidth + gap, cy2, k, f);
    return g;
}

// The box is the smaller of the title's width and the room left, so it reaches the full width only
// when nothing was cut. An empty title counts as whole.
bool titleWhole(const UnitRow &row, const RowGeometry &g, const RowFonts &f) {
    return g.title.width() >= textWidth(f.title, qs(row.title));
}

} // namespace

// The height passed to oneLine moves only the centre line, not the title's width, so the answer
// depends on the width alone. That is why rowGeometry, called later with the final height, comes
// to the same arrangement.
double rowHeight(const UnitRow &row, double width, double k, const RowFonts &fonts) {
    const double one = rowHeight(k, fonts);
    if (titleWhole(row, oneLine(row, width, one, k, fonts), fonts))
        return one;
    const auto [first, second] = lineHeights(k, fonts);
    // The two lines get 4k between them and 4k above and below, but the row is never lower than a
    // one-line row.
    return std::max(one, first + 4 * k + second + 8 * k);
}

RowGeometry rowGeometry(const UnitRow &row, double width, double height, double k,
                        const RowFonts &f) {
    RowGeometry g = oneLine(row, width, height, k, f);
    // A title that would be cut on one line gets a line of its own, the figures going below.
    if (!titleWhole(row, g, f))
        return twoLines(row, width, height, k, f);
    return g;
}

UnitRowWidget::UnitRowWidget(const UnitRow &row, QWidget *parent)
    : QAbstractButton(parent), row_(row) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth, so a row narrowed until its title no longer fits can grow
    // to two lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(qs(row.title));
    // A new scale or font can change the height, so the layout is told as well as the row
    // repainted. The size hints, fonts() and painting all read the context through this tracker
    // and need it to be set.
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

void UnitRowWidget::setRow(const UnitRow &row) {
    if (row == row_)
        return;
    // Compared before row_ is overwritten, and only for what changes a width: the marker takes
    // room, and so does the number of plants, but not their stages. A new icon, tone or stage
    // needs just a repaint.
    const bool figures = row.title != row_.title || row.progressText != row_.progressText ||
                         row.strip.size() != row_.strip.size() || row.more != row_.more ||
                         row.fruitText != row_.fruitText || row.bestText != row_.bestText ||
                         row.next != row_.next;
    row_ = row;
    setAccessibleName(qs(row.title));
    // New texts may take the row to two lines or back.
    if (figures)
        updateGeometry();
    update();
}

RowFonts UnitRowWidget::fonts() const {
    const ThemeContext *c = tracker_->context();
    auto font = [c](double size, QFont::Weight weight) {
        return c->sz(size, weight, std::nullopt, ThemeFontRole::body);
    };
    // The values fill RowFonts by position, so their order has to follow its fields.
    return {font(15, QFont::Normal), font(12, QFont::Normal), font(10, QFont::Normal),
            font(12, QFont::Normal), font(13, QFont::Normal), font(12, QFont::DemiBold)};
}

// The height belongs to the preferred width of 400k, so a long title can already make the hint two
// lines high.
QSize UnitRowWidget::sizeHint() const {
    const double k = tracker_->context()->uiScale();
    const int width = int(std::ceil(400 * k));
    return QSize(width, heightForWidth(width));
}

// A width of 0 lets the row shrink with the page. The height is that of one line; the extra for a
// second line comes from heightForWidth, as it depends on the width given.
QSize UnitRowWidget::minimumSizeHint() const {
    return QSize(0, int(std::ceil(rowHeight(tracker_->context()->uiScale(), fonts()))));
}

// Rounded up, since cutting the fraction would leave the row slightly lower than its lines need.
int UnitRowWidget::heightForWidth(int width) const {
    return int(std::ceil(rowHeight(row_, width, tracker_->context()->uiScale(), fonts())));
}

// The boxes for the current size, computed just as paintEvent does, so they match what is drawn.
RowGeometry UnitRowWidget::parts() const {
    return rowGeometry(row_, width(), height(), tracker_->context()->uiScale(), fonts());
}

void UnitRowWidget::paintEvent(QPaintEvent *) {
    const ThemeContext *c = tracker_->context();
    const auto &t = c->theme();
    const double k = c->uiScale();
    const RowFonts f = fonts();
    const RowGeometry g = rowGeometry(row_, width(), height(), k, f);
    const double dpr = devicePixelRatioF();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(t.radius.button, 12.0) * k;
    // The next row has a fixed line of 1.5; the others follow the theme but stay at 0.8 or more: a
    // border width of 2 gives 1.6, one of 0.5 gives 0.8.
    const double line = row_.next ? 1.5 : std::max(0.8 * t.border.width, 0.8);
    // A pen draws half its width on each side of the path, so the face is inset by half the line
    // to keep the border inside the widget: 0.75 for a line of 1.5.
    const QRectF face = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    p.fillPath(shape, row_.next ? tokenColor(t.color.accent, 0.06) : tokenColor(t.color.surface));
    p.strokePath(shape,
                 QPen(row_.next ? t.color.accentColor() : tokenColor(t.color.border, 0.85), line));
    // Drawn after the border on the same path, so the half-transparent ring lies over it and takes
    // no room in the layout.
    if (hasFocus())
        p.strokePath(shape, QPen(tokenColor(t.color.accent, 0.5), 2));

    const QColor tone = row_.statusTone == Tone::positive ? t.color.positiveColor()
                        : row_.statusTone == Tone::accent ? t.color.accentColor()
                                                          : t.color.textSecondaryColor();
    p.drawPixmap(g.status.topLeft(), designsystem::SystemIcons::pixmap(
                                         qs(row_.statusIcon), int(g.status.width()), tone, dpr));

    // Skips empty boxes, such as a title squeezed to width 0. The extra 1 in the eliding width
    // keeps a text that just fits from being shortened by a rounding difference.
    auto text = [&](const QRectF &r, const QFont &font, const QColor &color, const QString &s) {
        if (r.isEmpty())
            return;
        p.setFont(font);
        p.setPen(color);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(s, Qt::ElideRight, r.width() + 1));
    };
    text(g.title, f.title, t.color.textColor(), qs(row_.title));
    text(g.progress, f.progress,
         row_.progressAccent ? t.color.accentColor() : t.color.textSecondaryColor(),
         qs(row_.progressText));
    const QColor dimmed = t.color.textSecondaryColor();
    // The geometry was built from this same row_, with one box for each plant of the strip, so the
    // index is valid in both.
    for (size_t i = 0; i < g.plants.size(); ++i)
        p.drawPixmap(g.plants[i].topLeft(),
                     designsystem::plantPixmap(row_.strip[i], g.plants[i].width(),
                                               g.plants[i].height(), false, dimmed, dpr));
    if (row_.more)
        text(g.more, f.more, dimmed, qs(*row_.more));
    if (row_.fruitText)
        text(g.fruit, f.fruit, t.color.positiveColor(), qs(*row_.fruitText));
    if (row_.bestText)
        text(g.best, f.best, dimmed, qs(*row_.bestText));
    // Must be the same condition as in the layout: placeNext sets these two boxes only for a row
    // marked next.
    if (row_.next) {
        p.drawPixmap(g.nextIcon.topLeft(),
                     designsystem::SystemIcons::pixmap("play.fill", int(g.nextIcon.width()),
                                                       t.color.accentColor(), dpr));
        text(g.nextText, f.next, t.color.accentColor(), nextLabel());
    }
}

} // namespace skillpage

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

const QString &nextLabel() {
    static const QString text = qs(l10n::tr("Tiếp theo"));
    return text;
}

} // namespace

double rowHeight(double k, const RowFonts &fonts) {
    return std::max({42 * k, QFontMetricsF(fonts.title).height() + 8 * k, 20 * k + 8 * k});
}

RowGeometry rowGeometry(const UnitRow &row, double width, double height, double k,
                        const RowFonts &f) {
    RowGeometry g;
    const double gap = 10 * k;
    const double cy = height / 2;
    auto box = [&](double x, double w, double h) { return QRectF(x, cy - h / 2, w, h); };
    auto textWidth = [](const QFont &font, const QString &text) {
        return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    };
    auto textHeight = [](const QFont &font) { return QFontMetricsF(font).height(); };

    // Right side first, from the right edge: next marker, best, fruit.
    double right = width - 14 * k;
    if (row.next) {
        const double tw = textWidth(f.next, nextLabel());
        const double icon = std::round(QFontMetricsF(f.next).ascent());
        g.nextText = box(right - tw, tw, textHeight(f.next));
        g.nextIcon = box(right - tw - 4 * k - icon, icon, icon);
        right = g.nextIcon.left() - gap;
    }
    if (row.bestText) {
        const double tw = textWidth(f.best, qs(*row.bestText));
        g.best = box(right - tw, tw, textHeight(f.best));
        right = g.best.left() - gap;
    }
    if (row.fruitText) {
        const double tw = textWidth(f.fruit, qs(*row.fruitText));
        g.fruit = box(right - tw, tw, textHeight(f.fruit));
        right = g.fruit.left() - gap;
    }
    // The flexible space before them is at least 4.
    right += gap - 4 * k;

    double x = 14 * k;
    const double status = std::round(QFontMetricsF(f.title).ascent());
    g.status = box(x, status, status);
    x += status + gap;

    // The strip and the progress never shrink; the title takes what is left.
    double stripWidth = 0;
    if (!row.strip.empty()) {
        stripWidth = row.strip.size() * 14 * k + (row.strip.size() - 1) * 2 * k;
        if (row.more)
            stripWidth += 2 * k + textWidth(f.more, qs(*row.more));
    }
    const double progressWidth = textWidth(f.progress, qs(row.progressText));
    const double fixed = progressWidth + (stripWidth > 0 ? gap + stripWidth : 0);
    const double titleWidth =
        std::max(0.0, std::min(textWidth(f.title, qs(row.title)), right - x - gap - fixed));
    g.title = box(x, titleWidth, textHeight(f.title));
    x += titleWidth + gap;
    g.progress = box(x, progressWidth, textHeight(f.progress));
    x += progressWidth;
    if (stripWidth > 0) {
        x += gap;
        for (size_t i = 0; i < row.strip.size(); ++i) {
            g.plants.push_back(box(x, 14 * k, 20 * k));
            x += 14 * k + 2 * k;
        }
        if (row.more) {
            const double tw = textWidth(f.more, qs(*row.more));
            g.more = box(x, tw, textHeight(f.more));
        }
    }
    return g;
}

UnitRowWidget::UnitRowWidget(const UnitRow &row, QWidget *parent)
    : QAbstractButton(parent), row_(row) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qs(row.title));
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

void UnitRowWidget::setRow(const UnitRow &row) {
    if (row == row_)
        return;
    row_ = row;
    setAccessibleName(qs(row.title));
    update();
}

RowFonts UnitRowWidget::fonts() const {
    const ThemeContext *c = tracker_->context();
    auto font = [c](double size, QFont::Weight weight) {
        return c->sz(size, weight, std::nullopt, ThemeFontRole::body);
    };
    return {font(15, QFont::Normal), font(12, QFont::Normal), font(10, QFont::Normal),
            font(12, QFont::Normal), font(13, QFont::Normal), font(12, QFont::DemiBold)};
}

QSize UnitRowWidget::sizeHint() const {
    const double k = tracker_->context()->uiScale();
    return QSize(int(std::ceil(400 * k)), int(std::ceil(rowHeight(k, fonts()))));
}

QSize UnitRowWidget::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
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
    const double line = row_.next ? 1.5 : std::max(0.8 * t.border.width, 0.8);
    const QRectF face = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    p.fillPath(shape, row_.next ? tokenColor(t.color.accent, 0.06) : tokenColor(t.color.surface));
    p.strokePath(shape,
                 QPen(row_.next ? t.color.accentColor() : tokenColor(t.color.border, 0.85), line));
    if (hasFocus())
        p.strokePath(shape, QPen(tokenColor(t.color.accent, 0.5), 2));

    const QColor tone = row_.statusTone == Tone::positive ? t.color.positiveColor()
                        : row_.statusTone == Tone::accent ? t.color.accentColor()
                                                          : t.color.textSecondaryColor();
    p.drawPixmap(g.status.topLeft(), designsystem::SystemIcons::pixmap(
                                         qs(row_.statusIcon), int(g.status.width()), tone, dpr));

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
    if (row_.next) {
        p.drawPixmap(g.nextIcon.topLeft(),
                     designsystem::SystemIcons::pixmap("play.fill", int(g.nextIcon.width()),
                                                       t.color.accentColor(), dpr));
        text(g.nextText, f.next, t.color.accentColor(), nextLabel());
    }
}

} // namespace skillpage

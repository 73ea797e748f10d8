/*
 * Paints a fixed typing sample and places it in a small card with two texts and a chip.
 * typingPreview and typingChipStyle turn a theme and a scale into plain values; TypingPreviewChip
 * looks up its theme context and calls them again for each measurement and each paint, so it
 * stores nothing that a theme change could make stale. The card itself only builds and lays out
 * its children, with a tracker of its own to rescale the gap in its row.
 */
#include "DesignSystem/QuenwickThemeStudioPreview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace designsystem {

using hqxthemekit::AppThemeDefinition;
using hqxthemekit::ThemeColorTokens;
using hqxthemekit::ThemeFontRole;
using hqxthemekit::tokenColor;

namespace {

QTextLayout::FormatRange run(int start, int length, const QColor &fg,
                             std::optional<QColor> bg = std::nullopt) {
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = length;
    r.format.setForeground(fg);
    if (bg)
        r.format.setBackground(*bg);
    return r;
}

} // namespace

TypingPreviewLine typingPreview(const AppThemeDefinition &theme, double k) {
    const ThemeColorTokens &c = theme.color;
    TypingPreviewLine line;
    line.text = QStringLiteral("the eaxrly bird");
    // The ranges cover the 15 characters without a hole: 0 to 3, 4 to 5, 6, 7 and 8 to 14. A
    // change to the text means recounting them, since a character outside them would take the
    // painter's own pen colour.
    line.formats = {run(0, 4, tokenColor(c.text)), run(4, 2, tokenColor(c.warning)),
                    run(6, 1, tokenColor(c.danger), tokenColor(c.danger, 0.18)),
                    run(7, 1, tokenColor(c.text), tokenColor(c.accent, 0.28)),
                    run(8, 7, tokenColor(c.textSecondary))};
    line.font = hqxthemekit::makeThemeFont(theme.fontSpec(
        14, k, QFont::Medium, hqxthemekit::ThemeFontDesign::monospaced, ThemeFontRole::body));
    return line;
}

TypingChipStyle typingChipStyle(const AppThemeDefinition &theme, double k) {
    // The values follow the field order of TypingChipStyle. The radius is capped before it is
    // scaled, so a theme radius of 16 at k 1.5 gives 18. A border of 2 gives an outline of 1.4, a
    // border of 1 gives 0.8.
    return {std::min(12.0, theme.radius.chip) * k,
            std::max(0.8, theme.border.width * 0.7),
            12 * k,
            8 * k,
            tokenColor(theme.color.surface, 0.94),
            tokenColor(theme.color.border)};
}

// ---- Typing chip ----

TypingPreviewChip::TypingPreviewChip(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No pointer to the tracker is kept, as line() and chipStyle() find the context by themselves.
    // The font and the padding come from the theme, so a change must also have the size asked for
    // again.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        updateGeometry();
        update();
    });
}

TypingPreviewLine TypingPreviewChip::line() const {
    const auto *c = hqxthemekit::ThemeContext::of(this);
    return typingPreview(c->theme(), c->uiScale());
}

TypingChipStyle TypingPreviewChip::chipStyle() const {
    const auto *c = hqxthemekit::ThemeContext::of(this);
    return typingChipStyle(c->theme(), c->uiScale());
}

QSize TypingPreviewChip::sizeHint() const {
    const TypingPreviewLine l = line();
    const TypingChipStyle st = chipStyle();
    const QFontMetricsF fm(l.font);
    return QSize(int(std::ceil(fm.horizontalAdvance(l.text) + 2 * st.padH)),
                 int(std::ceil(fm.height() + 2 * st.padV)));
}

void TypingPreviewChip::paintEvent(QPaintEvent *) {
    const TypingPreviewLine l = line();
    const TypingChipStyle st = chipStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = st.outlineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), st.radius,
                         st.radius);
    p.fillPath(shape, st.fill);
    p.strokePath(shape, QPen(st.outline, st.outlineWidth));

    QTextLayout layout(l.text, l.font);
    layout.setFormats(QList<QTextLayout::FormatRange>(l.formats.begin(), l.formats.end()));
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // Far wider than the text, so the line does not wrap and the single createLine call holds all
    // of it.
    textLine.setLineWidth(1e6);
    layout.endLayout();
    const double top = (height() - textLine.height()) / 2;
    layout.draw(&p, QPointF(st.padH, top));
}

// ---- Card ----

QuenwickPreviewCard::QuenwickPreviewCard(QWidget *parent) : QWidget(parent) {
    using hqxthemekit::StudioText;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    hqxthemekit::scaleLayout(this, column, 10);
    title_ = new StudioText(l10n::qtr("Luyện gõ phản xạ"),
                            {24, QFont::Bold, ThemeFontRole::title, &ThemeColorTokens::text});
    column->addWidget(title_);
    column->addWidget(
        new StudioText(l10n::qtr("Nghe phát âm chuẩn · Gõ cụm tiếng Anh liền mạch theo nhịp."),
                       {13, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary}));
    // The row joins the column only at the end; until then its widgets have no parent, and
    // addLayout makes them children of this card.
    auto *row = new QHBoxLayout;
    hqxthemekit::scaleLayout(this, row, 12);
    typing_ = new TypingPreviewChip;
    continue_ = new hqxthemekit::PaintedChip(
        l10n::qtr("Học tiếp"),
        hqxthemekit::accentChipLook(13, 14, 8, [](const AppThemeDefinition &t, double k) {
            return hqxthemekit::actionChipRadius(t, k);
        }));
    // A picture of the button: neither the mouse nor the keyboard presses it.
    continue_->setFocusPolicy(Qt::NoFocus);
    continue_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(typing_, 0, Qt::AlignVCenter);
    auto *gap = new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addItem(gap);
    row->addWidget(continue_, 0, Qt::AlignVCenter);
    new hqxthemekit::ThemeContextTracker(this, [gap, row](hqxthemekit::ThemeContext *c) {
        // A spacer item is no widget and does not follow the scale by itself: at 1.25 it becomes
        // 10 wide. Qt needs the layout invalidated after changeSize for the new size to take
        // effect.
        gap->changeSize(int(std::round(8 * c->uiScale())), 0, QSizePolicy::Expanding,
                        QSizePolicy::Minimum);
        row->invalidate();
    });
    column->addLayout(row);
}

} // namespace designsystem

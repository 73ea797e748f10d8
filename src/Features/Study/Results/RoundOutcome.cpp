/*
 * Turns an Outcome into the widgets shown under the result cards and paints the two custom ones,
 * the phrase chip and the tinted group box. A click travels from a chip to its box, which emits
 * the phrase as phraseClicked, and from there to the caller's `speak`. The scale `k` is fixed when
 * a widget is built, while both custom widgets read their colours and radii from the theme at each
 * paint.
 */
#include "Features/Study/Results/RoundOutcome.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Study/Results/ResultCards.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace studyresults {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::px;
using designsystem::qs;

const hqxthemekit::AppThemeDefinition &themeOf(const QWidget *w) {
    return hqxthemekit::ThemeContext::of(w)->theme();
}

} // namespace

// The phrase is kept as the button's own text, which sizeHint measures and paintEvent draws; no
// copy is held beside it.
PhraseChip::PhraseChip(const QString &phrase, Tone tint, double k, QWidget *parent)
    : QAbstractButton(parent), tint_(tint), k_(k) {
    setObjectName("phraseChip");
    setText(phrase);
    setToolTip(qs(l10n::tr("Nghe lại")));
    setCursor(Qt::PointingHandCursor);
}

QFont PhraseChip::labelFont() const {
    return hqxthemekit::ThemeContext::of(this)->sz(13, QFont::Normal, std::nullopt,
                                                   ThemeFontRole::body);
}

// Must add up the same parts as paintEvent: padding, a square icon as tall as the font, a gap,
// then the text. With px giving 10 and 6, a font height of 16 and a text 50 wide, the hint is 20 +
// 16 + 6 + 50 = 92 by 12 + 16 = 28.
QSize PhraseChip::sizeHint() const {
    const QFontMetrics fm(labelFont());
    const int icon = fm.height();
    return {px(10, k_) * 2 + icon + px(6, k_) + fm.horizontalAdvance(text()),
            px(6, k_) * 2 + fm.height()};
}

void PhraseChip::paintEvent(QPaintEvent *) {
    const auto &theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The cap applies before scaling: a theme radius of 14 becomes 10 times `k`, one of 6 stays 6
    // times `k`.
    const double radius = std::min(10.0, theme.radius.button) * k_;
    QColor outline = colorOf(theme, tint_);
    outline.setAlphaF(0.5);
    // Half a pixel in on each side, so the outline, centred on this edge and 1 wide, lies wholly
    // inside the widget instead of being cut in half.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(outline, 1));
    p.setBrush(theme.color.surfaceColor());
    p.drawRoundedRect(face, radius, radius);
    const QFont font = labelFont();
    const QFontMetrics fm(font);
    const int icon = fm.height();
    const int x = px(10, k_);
    const int y = (height() - icon) / 2;
    const QColor text = theme.color.textColor();
    p.drawPixmap(
        x, y, designsystem::SystemIcons::pixmap("speaker.wave.2", icon, text, devicePixelRatioF()));
    p.setFont(font);
    p.setPen(text);
    p.drawText(QRect(x + icon + px(6, k_), 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               this->text());
    // Comes after the face, icon and text so that none of them paints over it, and follows the
    // same rectangle and radius as the outline.
    designsystem::paintFocusRing(p, this, face, radius);
}

PhraseGroupBox::PhraseGroupBox(const PhraseGroup &group, double k, QWidget *parent)
    : QWidget(parent), tint_(group.tint), k_(k) {
    setObjectName("phraseGroup");
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(px(14, k), px(14, k), px(14, k), px(14, k));
    box->setSpacing(px(10, k));
    auto *title = new designsystem::IconLabel(
        qs(group.icon), qs(group.title),
        TextStyle{14, QFont::DemiBold, ThemeFontRole::body, tokenOf(group.tint)});
    title->setObjectName("groupTitle");
    box->addWidget(title, 0, Qt::AlignLeft);
    auto *chips = new QWidget;
    auto *flow = new designsystem::FlowLayout(chips, px(8, k));
    for (const std::string &phrase : group.chips) {
        auto *chip = new PhraseChip(qs(phrase), group.tint, k);
        const QString text = qs(phrase);
        // The lambda holds its own copy of the phrase, because `phrase` refers into the caller's
        // group, which may be gone by the time of a click. With the box as context, the connection
        // ends when the box is destroyed.
        connect(chip, &QAbstractButton::clicked, this, [this, text] { emit phraseClicked(text); });
        flow->addWidget(chip);
    }
    box->addWidget(chips);
    if (group.more) {
        auto *more =
            new ThemedLabel(qs(*group.more), TextStyle{13, QFont::Normal, ThemeFontRole::body,
                                                       Token::textSecondary});
        more->setObjectName("moreChips");
        // The same 6 above and below as a chip's vertical padding.
        more->setContentsMargins(0, px(6, k), 0, px(6, k));
        box->addWidget(more);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PhraseGroupBox::paintEvent(QPaintEvent *) {
    const auto &theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colorOf(theme, tint_);
    fill.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Capped like the chip's radius, here at 16: a card radius of 20 gives 16 times `k`, one of 12
    // gives 12 times `k`.
    const double radius = std::min(16.0, theme.radius.card) * k_;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

// The widgets come back without a parent, so the caller must put them into a layout or delete
// them. The summary is always there, which means the list is never empty; each other line appears
// only when the outcome has something for it.
std::vector<QWidget *> outcomeLines(const Outcome &outcome, double k,
                                    const std::function<void(const QString &)> &speak) {
    std::vector<QWidget *> lines;

    auto *summary = new QWidget;
    summary->setObjectName("outcomeSummary");
    summary->setToolTip(qs(outcome.tooltip));
    auto *row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(6, k));
    auto *learned = new ThemedLabel(qs(outcome.summary),
                                    TextStyle{15, QFont::Normal, ThemeFontRole::body, Token::text});
    learned->setObjectName("learned");
    row->addWidget(learned);
    if (outcome.newly) {
        auto *newly = new ThemedLabel(
            qs(*outcome.newly), TextStyle{15, QFont::Normal, ThemeFontRole::body, Token::positive});
        newly->setObjectName("newly");
        row->addWidget(newly);
    }
    // The stretch takes the spare width, keeping the two labels side by side at the left.
    row->addStretch(1);
    lines.push_back(summary);

    // Skipped without groups, since an empty widget would still take up spacing in the column.
    if (!outcome.groups.empty()) {
        auto *groups = new QWidget;
        groups->setObjectName("phraseGroups");
        groups->setMaximumWidth(px(820, k));
        auto *line = new QHBoxLayout(groups);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(px(14, k));
        for (const PhraseGroup &g : outcome.groups) {
            auto *box = new PhraseGroupBox(g, k);
            // The connection stores its own copy of `speak`, so the reference need not outlive
            // this call. The function must not be empty, as a click calls it unchecked.
            QObject::connect(box, &PhraseGroupBox::phraseClicked, box, speak);
            // Equal stretch shares the width evenly between the boxes, and the top alignment
            // leaves a shorter box at its own height instead of stretching its tint to match its
            // neighbour.
            line->addWidget(box, 1, Qt::AlignTop);
        }
        lines.push_back(groups);
    }

    // Appends one wrapped secondary line, or nothing for an absent text; the order of the calls
    // below is therefore the order on screen.
    auto secondary = [&](const std::optional<std::string> &text, double size, const char *name) {
        if (!text)
            return;
        auto *label = new ThemedLabel(
            qs(*text), TextStyle{size, QFont::Normal, ThemeFontRole::body, Token::textSecondary});
        label->setObjectName(name);
        label->setWordWrap(true);
        lines.push_back(label);
    };
    secondary(outcome.retried, 14, "retried");
    secondary(outcome.baseline, 13, "baseline");
    secondary(outcome.nextReview, 14, "outcomeNextReview");
    return lines;
}

} // namespace studyresults

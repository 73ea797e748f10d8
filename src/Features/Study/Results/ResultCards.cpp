/*
 * Turns the plain models of the result screen into widgets, copying what they need so that the
 * models may go away afterwards. A changes row is a button with labels laid inside it; its click
 * leaves the card as rowSelected with the item's reference, and a quick-fix button leaves it as
 * levelRequested. The card applies neither itself: a row's selection is fixed when it is built, so
 * a new selection needs new rows. Sizes are scaled by `k` at construction, while the quick-fix
 * style sheet is made again on each theme change.
 */
#include "Features/Study/Results/ResultCards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "DesignSystem/Divider.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Views/NotMeasured.h"
#include "HQXThemeKit/ThemeContext.h"

namespace studyresults {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::px;
using designsystem::qs;

// A colour as style sheet text, with alpha on the same 0 to 255 scale as the other channels:
// opaque black gives "rgba(0, 0, 0, 255)".
QString css(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

designsystem::Token tokenOf(Tone tone) {
    switch (tone) {
    case Tone::text:
        return Token::text;
    case Tone::textSecondary:
        return Token::textSecondary;
    case Tone::positive:
        return Token::positive;
    case Tone::warning:
        return Token::warning;
    }
    // Reached only by a value outside the four tones. With no default case in the switch, a
    // compiler can warn when a new tone is left out.
    return Token::text;
}

QColor colorOf(const hqxthemekit::AppThemeDefinition &theme, Tone tone) {
    return designsystem::tokenColorOf(theme, tokenOf(tone));
}

// Giving the layout this card as its parent installs it, so whatever is added to column() becomes
// a child of the card and is deleted with it.
ResultCard::ResultCard(double k, QWidget *parent)
    : hqxthemekit::ThemedCard(16, false, parent), column_(new QVBoxLayout(this)) {
    column_->setSpacing(px(10, k));
}

hqxthemekit::CardStyle ResultCard::styleFor(const hqxthemekit::AppThemeDefinition &theme,
                                            double k) {
    return hqxthemekit::cardStyle(theme, k, 16 * k, false);
}

// The card is returned without a parent: the caller owns it until it is put into a layout or given
// a parent.
QWidget *kpiCard(const KpiCard &model, double k) {
    auto *card = new ResultCard(k);
    card->setObjectName("kpiCard");
    card->setMinimumWidth(px(160, k));
    card->column()->addWidget(new ThemedLabel(
        qs(model.title), TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}));
    auto *value =
        new ThemedLabel(qs(model.value), TextStyle{22, QFont::Bold, ThemeFontRole::title,
                                                   model.positive ? Token::positive : Token::text});
    value->setObjectName("kpiValue");
    // Read aloud as words, not as a dash.
    if (model.value == appviews::kNotMeasured)
        appviews::readNotMeasured(value, true);
    card->column()->addWidget(value);
    if (model.sub) {
        auto *sub =
            new ThemedLabel(qs(*model.sub), TextStyle{12, QFont::Normal, ThemeFontRole::body,
                                                      Token::textSecondary});
        sub->setObjectName("kpiSub");
        card->column()->addWidget(sub);
    }
    // Takes up spare height, so the texts stay at the top when the card is stretched taller, for
    // example beside one that has a sub-text.
    card->column()->addStretch(1);
    return card;
}

// The selection and the reference are copied from `row`; the title also serves as the accessible
// name, since the button has no text of its own.
ChangeRowButton::ChangeRowButton(const ChangeRow &row, bool showReason, double k, QWidget *parent)
    : QAbstractButton(parent), ref_(row.ref), selected_(row.selected), k_(k) {
    setObjectName("changeRow");
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(row.title));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(px(6, k), px(5, k), px(6, k), px(5, k));
    line->setSpacing(px(10, k));
    auto *plant = new designsystem::PlantTreeIcon(row.level, 20 * k, 26 * k, false);
    // The icon and the labels cover much of the button. Letting mouse events through them makes a
    // click on any of them a click on the row.
    plant->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(plant);
    // A width above 0 gives a fixed, eliding label; 0 gives a plain label at its natural width.
    auto label = [&](const std::string &text, TextStyle style, int width) {
        // A text of a fixed width is cut to it where it is drawn, in the font it is drawn in.
        ThemedLabel *l =
            width > 0 ? new ElidingLabel(qs(text), style) : new ThemedLabel(qs(text), style);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would draw in the button's text role, not its own colour.
        l->setForegroundRole(QPalette::WindowText);
        if (width > 0)
            l->setFixedWidth(width);
        return l;
    };
    // The title and level columns have the same fixed widths in every row, so the columns line up
    // down the card whatever the texts are.
    line->addWidget(label(
        row.title, TextStyle{14, QFont::DemiBold, ThemeFontRole::body, Token::text}, px(150, k)));
    auto *level =
        label(row.levelText,
              TextStyle{13, QFont::Medium, ThemeFontRole::body, tokenOf(row.levelTone)}, px(96, k));
    level->setObjectName("levelText");
    line->addWidget(level);
    if (showReason) {
        auto *reason =
            new ElidingLabel(qs(row.reason), TextStyle{12, QFont::Normal, ThemeFontRole::body,
                                                       Token::textSecondary});
        reason->setAttribute(Qt::WA_TransparentForMouseEvents);
        reason->setForegroundRole(QPalette::WindowText);
        reason->setObjectName("reason");
        // With no minimum and an ignored size hint, a long reason cannot widen the row: it takes
        // the width left over by the other columns and is cut with "…" there.
        reason->setMinimumWidth(0);
        reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(reason, 1);
    } else {
        // With no reason to fill the middle, the stretch does it and keeps the next review text at
        // the right edge.
        line->addSpacing(px(4, k));
        line->addStretch(1);
    }
    auto *next = label(row.nextReviewText,
                       TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}, 0);
    next->setObjectName("nextReview");
    // Fixed at its natural width, so the reason gives way and this text is not squeezed.
    next->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(next);
}

// Worked out from the current width on each call, so it follows a resize; text() still holds the
// whole string.
QString ElidingLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Draws in the colour of the label's foreground role, which is why the rows set that role to
// WindowText on their labels.
void ElidingLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()), shownText());
}

// Relies on the constructor having installed the layout.
QSize ChangeRowButton::sizeHint() const {
    return layout()->sizeHint();
}

// Children are painted after their parent, so the fill lies beneath the labels; at 8 % opacity it
// only tints the row. The focus ring is drawn after the fill, with the same corner radius.
void ChangeRowButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QColor fill = hqxthemekit::ThemeContext::of(this)->theme().color.accentColor();
        fill.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 6 * k_, 6 * k_);
    }
    designsystem::paintFocusRing(p, this, QRectF(rect()), 6 * k_);
}

MasteryChangesCard::MasteryChangesCard(const ChangesCard &model, double k, QWidget *parent)
    : ResultCard(k, parent) {
    setObjectName("masteryChangesCard");
    auto *header = new QHBoxLayout;
    header->setSpacing(px(8, k));
    header->addWidget(new ThemedLabel(
        qs(model.header), TextStyle{15, QFont::DemiBold, ThemeFontRole::title, Token::text}));
    header->addStretch(1);
    header->addWidget(new ThemedLabel(
        qs(model.hint), TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}));
    column()->addLayout(header);
    for (const ChangeRow &row : model.rows) {
        auto *button = new ChangeRowButton(row, model.showReason, k);
        // A copy for the lambda: `row` belongs to the model, which may be gone by the time of the
        // click.
        const std::string ref = row.ref;
        connect(button, &QAbstractButton::clicked, this, [this, ref] { emit rowSelected(ref); });
        column()->addWidget(button);
        column()->addWidget(new designsystem::Divider);
    }
    if (model.quickFixLabel) {
        auto *fix = new QHBoxLayout;
        fix->setSpacing(px(6, k));
        fix->addWidget(new ThemedLabel(
            qs(*model.quickFixLabel),
            TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}));
        // The position gives the level: the first button is named quickFix1 and requests level 1,
        // so the labels must come in level order.
        for (size_t i = 0; i < model.quickFixButtons.size(); ++i) {
            auto *button = new QPushButton(qs(model.quickFixButtons[i]));
            button->setObjectName(QStringLiteral("quickFix%1").arg(i + 1));
            hqxthemekit::sz(button, 12, QFont::Normal);
            const int level = int(i) + 1;
            connect(button, &QPushButton::clicked, this,
                    [this, level] { emit levelRequested(level); });
            fix->addWidget(button);
            quickFix_.push_back(button);
        }
        fix->addStretch(1);
        column()->addLayout(fix);
    }
    // Has to follow the loop that fills quickFix_. Without a quick-fix label the list is empty and
    // this does nothing.
    styleQuickFix();
}

void MasteryChangesCard::themeChanged() {
    ResultCard::themeChanged();
    styleQuickFix();
}

// The small buttons in the theme's colours rather than the platform's light ones.
void MasteryChangesCard::styleQuickFix() {
    const hqxthemekit::ThemeColorTokens &c = theme().color;
    const double k = uiScale();
    // The first arg call fills %1 to %3 together, and %3 serves both the border and the pressed
    // background. Each later call fills the lowest number left, so their order must stay radius,
    // vertical padding, horizontal padding, hover colour.
    const QString style =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: %4px; padding: %5px %6px; }"
                       " QPushButton:hover { border-color: %7; }"
                       " QPushButton:pressed { background: %3; }")
            .arg(css(c.textColor()), css(c.surfaceAltColor()), css(c.borderColor()))
            .arg(px(6, k))
            .arg(px(3, k))
            .arg(px(12, k))
            .arg(css(c.accentColor()));
    for (QPushButton *button : quickFix_)
        button->setStyleSheet(style);
}

} // namespace studyresults

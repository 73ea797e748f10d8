#include "Features/Study/Results/ResultCards.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"

namespace studyresults {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

int px(double points, double k) {
    return int(std::round(points * k));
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
    return Token::text;
}

QColor colorOf(const hqxthemekit::AppThemeDefinition &theme, Tone tone) {
    return designsystem::tokenColorOf(theme, tokenOf(tone));
}

ResultCard::ResultCard(double k, QWidget *parent)
    : hqxthemekit::ThemedCard(16 * k, false, parent), column_(new QVBoxLayout(this)) {
    column_->setSpacing(px(10, k));
}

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
    card->column()->addWidget(value);
    if (model.sub) {
        auto *sub =
            new ThemedLabel(qs(*model.sub), TextStyle{12, QFont::Normal, ThemeFontRole::body,
                                                      Token::textSecondary});
        sub->setObjectName("kpiSub");
        card->column()->addWidget(sub);
    }
    card->column()->addStretch(1);
    return card;
}

ChangeRowButton::ChangeRowButton(const ChangeRow &row, bool showReason, double k, QWidget *parent)
    : QAbstractButton(parent), ref_(row.ref), selected_(row.selected), k_(k) {
    setObjectName("changeRow");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(qs(row.title));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(px(6, k), px(5, k), px(6, k), px(5, k));
    line->setSpacing(px(10, k));
    auto *plant = new designsystem::PlantTreeIcon(row.level, 20 * k, 26 * k, false);
    plant->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(plant);
    auto label = [&](const std::string &text, TextStyle style, int width) {
        auto *l = new ThemedLabel(qs(text), style);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would draw in the button's text role, not its own colour.
        l->setForegroundRole(QPalette::WindowText);
        if (width > 0) {
            l->setFixedWidth(width);
            l->setText(l->fontMetrics().elidedText(qs(text), Qt::ElideRight, width));
        }
        return l;
    };
    line->addWidget(label(
        row.title, TextStyle{14, QFont::DemiBold, ThemeFontRole::body, Token::text}, px(150, k)));
    auto *level =
        label(row.levelText,
              TextStyle{13, QFont::Medium, ThemeFontRole::body, tokenOf(row.levelTone)}, px(96, k));
    level->setObjectName("levelText");
    line->addWidget(level);
    if (showReason) {
        auto *reason = label(
            row.reason, TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}, 0);
        reason->setObjectName("reason");
        reason->setMinimumWidth(0);
        reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(reason, 1);
    } else {
        line->addSpacing(px(4, k));
        line->addStretch(1);
    }
    auto *next = label(row.nextReviewText,
                       TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}, 0);
    next->setObjectName("nextReview");
    next->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(next);
}

QSize ChangeRowButton::sizeHint() const {
    return layout()->sizeHint();
}

void ChangeRowButton::paintEvent(QPaintEvent *) {
    if (!selected_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = hqxthemekit::ThemeContext::of(this)->theme().color.accentColor();
    fill.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6 * k_, 6 * k_);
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
    const QColor divider = hqxthemekit::ThemeContext::of(this)->theme().color.borderColor();
    for (const ChangeRow &row : model.rows) {
        auto *button = new ChangeRowButton(row, model.showReason, k);
        const std::string ref = row.ref;
        connect(button, &QAbstractButton::clicked, this, [this, ref] { emit rowSelected(ref); });
        column()->addWidget(button);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(divider.name()));
        column()->addWidget(line);
    }
    if (model.quickFixLabel) {
        auto *fix = new QHBoxLayout;
        fix->setSpacing(px(6, k));
        fix->addWidget(new ThemedLabel(
            qs(*model.quickFixLabel),
            TextStyle{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary}));
        for (size_t i = 0; i < model.quickFixButtons.size(); ++i) {
            auto *button = new QPushButton(qs(model.quickFixButtons[i]));
            button->setObjectName(QStringLiteral("quickFix%1").arg(i + 1));
            button->setFocusPolicy(Qt::NoFocus);
            hqxthemekit::sz(button, 12, QFont::Normal);
            const int level = int(i) + 1;
            connect(button, &QPushButton::clicked, this,
                    [this, level] { emit levelRequested(level); });
            fix->addWidget(button);
        }
        fix->addStretch(1);
        column()->addLayout(fix);
    }
}

} // namespace studyresults

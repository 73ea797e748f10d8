#include "Features/Onboarding/WelcomeView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace onboarding {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

WelcomeView::WelcomeView(WelcomeModel model, QWidget *logo, QWidget *parent)
    : QWidget(parent), model_(std::move(model)), column_(new QVBoxLayout),
      greeting_(new QLabel(l10n::qtr("Chào bạn."), this)),
      subtitle_(new QLabel(l10n::qtr("Gõ tiếng Anh vài phút mỗi ngày."), this)),
      card_(new hqxthemekit::ThemedCard(18, false, this)), rows_(new QVBoxLayout(card_)),
      start_(new designsystem::BigButton(l10n::qtr("Gõ thử 1 phút (Enter)"), true, this)),
      note_(new QLabel(l10n::qtr("Học thử miễn phí & offline — không cần đăng ký."), this)),
      picker_(new hqxthemekit::Segmented({}, {}, this)) {
    // Taller than a small window at a large interface size, the screen scrolls; the language
    // control stays in its corner over it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("welcomeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    page->setLayout(column_);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    outer->addWidget(scroll);
    column_->addStretch(1);
    if (logo) {
        logo->setParent(this);
        column_->addWidget(logo, 0, Qt::AlignHCenter);
    }
    for (QLabel *label : {greeting_, subtitle_, note_})
        label->setAlignment(Qt::AlignCenter);
    column_->addWidget(greeting_, 0, Qt::AlignHCenter);
    column_->addWidget(subtitle_, 0, Qt::AlignHCenter);
    // The card takes the width it may have (at most 460 points), centred.
    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    cardRow->addWidget(card_, 100);
    cardRow->addStretch(1);
    column_->addLayout(cardRow);
    column_->addWidget(start_, 0, Qt::AlignHCenter);
    column_->addWidget(note_, 0, Qt::AlignHCenter);
    column_->addStretch(1);

    for (const Benefit &b : benefits()) {
        auto *line = new QHBoxLayout;
        Row row{new QLabel(card_), new QLabel(l10n::qtr(b.title), card_),
                new QLabel(l10n::qtr(b.detail), card_)};
        row.icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row.detail->setWordWrap(true);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(row.title);
        words->addWidget(row.detail);
        line->addWidget(row.icon, 0, Qt::AlignTop);
        line->addLayout(words, 1);
        rows_->addLayout(line);
        benefitRows_.push_back(row);
    }

    QList<hqxthemekit::Segmented::Option> options;
    for (const LanguageOption &o : languageOptions())
        options.append({QString::fromStdString(o.value), QString::fromStdString(o.label)});
    picker_->setOptions(options);
    picker_->setAccessibleName(QString::fromStdString(l10n::tr("Ngôn ngữ giao diện")));
    picker_->setSelection(QString::fromStdString(model_.shownLanguage()));
    picker_->raise();
    connect(picker_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &value) {
        model_.chooseLanguage(value.toString().toStdString());
        // A choice that restarts nothing leaves the running language shown.
        picker_->setSelection(QString::fromStdString(model_.shownLanguage()));
    });

    connect(start_, &QAbstractButton::clicked, this, [this] { model_.start(); });
    // The page holds the keyboard for Return; a screen reader reads it as the screen it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(l10n::qtr("Chào mừng"));
    designsystem::bindPageEnter(this, [this] { model_.start(); });

    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
}

void WelcomeView::restyle(const ThemeContext *c) {
    k_ = c->uiScale();
    const auto &colors = c->theme().color;
    column_->setSpacing(qRound(22 * k_));
    rows_->setSpacing(qRound(14 * k_));
    card_->setMaximumWidth(qRound(460 * k_));
    greeting_->setFont(c->sz(44, QFont::Bold, std::nullopt, ThemeFontRole::title));
    designsystem::paintText(greeting_, colors.textColor());
    subtitle_->setFont(c->sz(22, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(subtitle_, colors.textSecondaryColor());
    note_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(note_, colors.textSecondaryColor());
    const int iconSide = qRound(18 * k_);
    for (std::size_t i = 0; i < benefitRows_.size(); ++i) {
        const Row &row = benefitRows_[i];
        row.icon->setFixedWidth(qRound(26 * k_));
        row.icon->setPixmap(
            designsystem::SystemIcons::pixmap(QString::fromStdString(benefits()[i].symbol),
                                              iconSide, colors.accentColor(), devicePixelRatioF()));
        row.title->setFont(c->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(row.title, colors.textColor());
        row.detail->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(row.detail, colors.textSecondaryColor());
        if (auto *line = qobject_cast<QHBoxLayout *>(rows_->itemAt(int(i))->layout()))
            line->setSpacing(qRound(12 * k_));
    }
    placePicker();
}

void WelcomeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePicker();
}

bool WelcomeView::event(QEvent *event) {
    // The language control sizes itself after a change of look: it keeps its corner.
    if (event->type() == QEvent::LayoutRequest)
        placePicker();
    return QWidget::event(event);
}

void WelcomeView::placePicker() {
    const QSize size = picker_->sizeHint();
    const int margin = qRound(20 * k_);
    picker_->setGeometry(width() - margin - size.width(), margin, size.width(), size.height());
}

} // namespace onboarding

/*
 * Lays out the placement result in one scrolling column and wires its controls to the model. The
 * constructor builds the widgets from the model's finished view, which does not change afterwards,
 * and connects the buttons and the Enter key to start, home and choose. The theme tracker calls
 * restyle, which sets fonts, colours and spacing on the widgets kept as members.
 */
#include "Features/Onboarding/PlacementView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Onboarding/LevelCardButton.h"
#include "Features/Views/NotMeasured.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace onboarding {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::qs;

} // namespace

// model_ is the first member declared, so it is ready when the initialiser of level_ reads the
// recommended level from it. Moving it below level_ in the class would break that.
PlacementView::PlacementView(std::shared_ptr<app::AppCoordinator> app, int wpm, int acc,
                             QWidget *parent)
    : QWidget(parent), model_(std::move(app), wpm, acc), scroll_(new QScrollArea(this)),
      column_(new QVBoxLayout), heading_(new QLabel(l10n::qtr("Kết quả bài thử"), this)),
      level_(new QLabel(qs(l10n::tr("Trình độ đề xuất: %@", {model_.view().recommended})), this)),
      start_(new designsystem::BigButton(l10n::qtr("Bắt đầu học bài 1 (Enter)"), true, this)),
      home_(new QPushButton(l10n::qtr("Về trang chủ"), this)),
      other_(new QLabel(l10n::qtr("Hoặc chọn trình độ khác"), this)) {
    const PlacementViewModel &v = model_.view();
    // Taller than the window at a large interface size, the screen scrolls; the cards keep their
    // whole size.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("placementScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the viewport, which gives the column's stretches space to share.
    scroll_->setWidgetResizable(true);
    // Keeps the scroll area out of the focus chain, so it does not take the keyboard from the
    // page.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placementPage"));
    page->setAutoFillBackground(false);
    // The widgets are created with this view as parent, but the layout belongs to the page, so
    // adding them to the column makes them children of the page and they scroll with it.
    page->setLayout(column_);
    scroll_->setWidget(page);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    // With the equal stretch at the end of the column, this centres the content vertically while
    // there is room to spare.
    column_->addStretch(1);
    column_->addWidget(heading_, 0, Qt::AlignHCenter);

    auto *resultRow = new QHBoxLayout;
    resultRow->addStretch(1);
    // A braced list is evaluated from left to right, so the speed card becomes results_[0] and the
    // accuracy card results_[1]; the call after the loop relies on this.
    for (const Result &r :
         {addResult("Tốc độ", v.speed, this), addResult("Chính xác", v.accuracy, this)}) {
        results_.push_back(r);
        resultRow->addWidget(r.card);
    }
    appviews::readNotMeasured(results_[0].value, !v.speedMeasured);
    resultRow->addStretch(1);
    column_->addLayout(resultRow);
    // restyle finds the rows by index: the result row must be added first and the card row second,
    // as their spacings differ.
    rows_.push_back(resultRow);

    column_->addWidget(level_, 0, Qt::AlignHCenter);
    // Without a first unit the label is not created and firstUnit_ stays null, so users of it must
    // check.
    if (v.firstUnit) {
        firstUnit_ = new QLabel(qs(*v.firstUnit), this);
        firstUnit_->setAlignment(Qt::AlignCenter);
        column_->addWidget(firstUnit_, 0, Qt::AlignHCenter);
    }
    column_->addWidget(start_, 0, Qt::AlignHCenter);
    column_->addWidget(home_, 0, Qt::AlignHCenter);
    column_->addWidget(other_, 0, Qt::AlignHCenter);

    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    for (const LevelCard &card : v.cards) {
        auto *button = new LevelCardButton(card, this);
        cardRow->addWidget(button);
        cards_.push_back(button);
        // The lambda holds its own copy of the code, so it does not depend on the loop's
        // reference.
        connect(button, &QAbstractButton::clicked, this,
                [this, code = card.code] { model_.choose(code); });
    }
    cardRow->addStretch(1);
    column_->addLayout(cardRow);
    rows_.push_back(cardRow);
    column_->addStretch(1);

    home_->setFlat(true);
    home_->setCursor(Qt::PointingHandCursor);
    connect(start_, &QAbstractButton::clicked, this, [this] { model_.start(); });
    connect(home_, &QAbstractButton::clicked, this, [this] { model_.home(); });
    // The page holds the keyboard for Return; a screen reader reads it as the screen it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(l10n::qtr("Xếp lớp"));
    // Enter on the page does the same as the start button, as that button's text promises.
    designsystem::bindPageEnter(this, [this] { model_.start(); });

    // Created last, because restyle uses both entries of rows_, the result cards and the labels; a
    // callback before they exist would index an empty vector.
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
}

// Builds one result card with the label above the value. The label is a text key that is
// translated here, while the value is shown as given. The returned pointers let restyle reach the
// two labels later; the card is their parent.
PlacementView::Result PlacementView::addResult(const std::string &label, const std::string &value,
                                               QWidget *parent) {
    auto *card = new hqxthemekit::ThemedCard(16, false, parent);
    auto *box = new QVBoxLayout(card);
    Result r{card, new QLabel(l10n::qtr(label), card), new QLabel(qs(value), card)};
    r.label->setAlignment(Qt::AlignCenter);
    r.value->setAlignment(Qt::AlignCenter);
    box->addWidget(r.label);
    box->addWidget(r.value);
    return r;
}

// Sets every length from its base value times the scale, not from the current one, so repeated
// calls do not add up. At scale 1.5 the column spacing is 30, the result row's 60 and the card
// row's 15.
void PlacementView::restyle(const ThemeContext *c) {
    const double k = c->uiScale();
    const auto &colors = c->theme().color;
    column_->setSpacing(qRound(20 * k));
    rows_[0]->setSpacing(qRound(40 * k));
    rows_[1]->setSpacing(qRound(10 * k));
    heading_->setFont(c->sz(30, QFont::Bold, std::nullopt, ThemeFontRole::title));
    designsystem::paintText(heading_, colors.textColor());
    for (const Result &r : results_) {
        r.label->setFont(c->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(r.label, colors.textSecondaryColor());
        r.value->setFont(c->sz(34, QFont::Bold, std::nullopt, ThemeFontRole::title));
        designsystem::paintText(r.value, colors.textColor());
    }
    level_->setFont(c->sz(22, QFont::DemiBold, std::nullopt, ThemeFontRole::title));
    designsystem::paintText(level_, colors.textColor());
    if (firstUnit_) {
        firstUnit_->setFont(c->sz(16, QFont::Normal, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(firstUnit_, colors.textSecondaryColor());
    }
    home_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(home_, colors.textSecondaryColor());
    other_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(other_, colors.textSecondaryColor());
    // 8 extra points above the line that offers the other levels.
    other_->setContentsMargins(0, qRound(8 * k), 0, 0);
}

} // namespace onboarding

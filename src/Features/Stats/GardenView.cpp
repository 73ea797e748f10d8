/*
 * Turns a GardenViewModel into widgets and the learner's actions into signals. The pickers, the
 * grid, the panel's buttons and the stage keys change no state here: each only emits, and what is
 * shown changes when setModel brings a new model. setModel keeps that model in model_, from which
 * rebuildDetail makes the panel and the key handlers learn which item is meant and whether stages
 * may be set. The width and the interface size together decide in placeCards whether the two cards
 * stand beside or below each other. Until the first setModel, built_ is false and the panel is
 * left unbuilt.
 */
#include "Features/Stats/GardenView.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include <cmath>

#include "App/Queries/Review.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Stats/GardenGrid.h"
#include "Features/Views/Placeholder.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeFonts.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace features::stats {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::clearLayout;
using designsystem::px;
using designsystem::qs;

using designsystem::body;

// The factor from points to pixels for the theme context `w` belongs to. It is read anew at each
// use, since it can change while the view lives.
double scaleOf(const QWidget *w) {
    return hqxthemekit::ThemeContext::of(w)->uiScale();
}

} // namespace

GardenView::GardenView(QWidget *parent) : QWidget(parent) {
    setObjectName("gardenView");
    setAccessibleName(qs(l10n::tr("Vườn từ")));
    // The stage digits reach it from any of its controls; it is no Tab stop of its own.
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Each option carries its enum value as an int. The handlers below cast it back and setModel
    // selects by it, so all three have to use the same numbers.
    QList<hqxthemekit::Segmented::Option> skillOptions;
    for (Skill::Value s : appqueries::kReviewableSkills)
        skillOptions.append({int(s), qs(Skill(s).title())});
    skills_ = new hqxthemekit::Segmented(skillOptions, int(Skill::vocab));
    skills_->setObjectName("gardenSkills");
    skills_->setAccessibleName(qs(l10n::tr("Kỹ năng")));
    // 0 stands for no filter, as the handler below and value_or(0) in setModel both assume. Plants
    // at stage 0 therefore show under this choice only, having no option of their own.
    QList<hqxthemekit::Segmented::Option> stageOptions{{0, qs(l10n::tr("Tất cả"))}};
    for (int stage = 1; stage <= 5; ++stage)
        stageOptions.append({stage, qs(l10n::tr("Mức %lld", {stage}))});
    stages_ = new hqxthemekit::Segmented(stageOptions, 0);
    stages_->setObjectName("gardenStages");
    stages_->setAccessibleName(qs(l10n::tr("Mức thuộc")));
    QList<hqxthemekit::Segmented::Option> sortOptions;
    for (SortMode mode : kSortModes)
        sortOptions.append({int(mode), qs(label(mode))});
    sorts_ = new hqxthemekit::Segmented(sortOptions, int(SortMode::weakFirst));
    sorts_->setObjectName("gardenSorts");
    sorts_->setAccessibleName(qs(l10n::tr("Sắp xếp")));
    auto *header = new QWidget;
    auto *flow = new designsystem::FlowLayout(header, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (auto *control : {skills_, stages_, sorts_})
        flow->addWidget(control);
    column->addWidget(header);

    connect(skills_, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { emit skillChosen(Skill(Skill::Value(v.toInt()))); });
    connect(stages_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
        const int stage = v.toInt();
        emit stageFilterChosen(stage == 0 ? std::nullopt : std::optional<int>(stage));
    });
    connect(sorts_, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { emit sortChosen(SortMode(v.toInt())); });

    gridCard_ = new hqxthemekit::ThemedCard(16, false);
    auto *gridBox = new QVBoxLayout(gridCard_);
    // The grid and the placeholder share one card, and setModel shows one of the two depending on
    // whether the list has items.
    grid_ = new GardenGrid;
    placeholder_ = new appviews::Placeholder(
        qs(l10n::tr("Chưa có cụm nào")),
        qs(l10n::tr("Học một unit hoặc đổi bộ lọc mức thuộc để xem cây.")));
    placeholder_->setObjectName("gardenPlaceholder");
    gridBox->addWidget(grid_);
    gridBox->addWidget(placeholder_);
    gridBox->addStretch(1);
    connect(grid_, &GardenGrid::itemClicked, this, &GardenView::itemSelected);

    detailCard_ = new hqxthemekit::ThemedCard(16, false);
    detailCard_->setObjectName("gardenDetail");
    detail_ = new QVBoxLayout(detailCard_);
    // A plain QBoxLayout, because placeCards turns its direction around at run time.
    content_ = new QBoxLayout(QBoxLayout::LeftToRight);
    content_->setObjectName("gardenCards");
    content_->addWidget(gridCard_, 1, Qt::AlignTop);
    content_->addWidget(detailCard_, 0, Qt::AlignTop);
    column->addLayout(content_);
    column->addStretch(1);
    // Every length is in points times the interface size, followed as it changes.
    new hqxthemekit::ThemeContextTracker(this, [this, column, flow](hqxthemekit::ThemeContext *c) {
        const double k = c->uiScale();
        column->setSpacing(px(12, k));
        flow->setFlowSpacing(px(10, k));
        placeholder_->setMinimumHeight(px(260, k));
        placeCards();
        // The panel's spacings and fixed widths are worked out when it is built, so a new
        // interface size needs a new panel. Before the first model there is nothing to build it
        // from.
        if (built_)
            rebuildDetail();
    });
}

void GardenView::setModel(const GardenViewModel &model) {
    // An equal model leaves the widgets alone. built_ is asked first because the first model may
    // equal the default one in model_, and would then never be shown.
    if (built_ && model == model_)
        return;
    // Has to be worked out before model_ is overwritten, or the new model would be compared with
    // itself. A change of order alone, with the same active item, keeps the panel's widgets.
    const bool detailChanged =
        !built_ || model.detail != model_.detail || model.allowManual != model_.allowManual;
    model_ = model;
    built_ = true;
    skills_->setSelection(int(model_.skill.value()));
    stages_->setSelection(model_.stageFilter.value_or(0));
    sorts_->setSelection(int(model_.sort));
    grid_->setItems(model_.items, model_.active);
    grid_->setVisible(!model_.items.empty());
    placeholder_->setVisible(model_.items.empty());
    if (detailChanged)
        rebuildDetail();
}

// Empties the panel and fills it from model_.detail at the current scale. Widgets made here last
// only until the next call, so no member points to one of them.
void GardenView::rebuildDetail() {
    const double k = scaleOf(this);
    const GardenDetail &d = model_.detail;
    clearLayout(detail_);
    detail_->setSpacing(px(10, k));
    if (d.empty) {
        auto *text =
            new ThemedLabel(qs(d.emptyText), body(13, QFont::Normal, Token::textSecondary));
        text->setWordWrap(true);
        detail_->addWidget(text);
        detail_->addStretch(1);
        return;
    }
    auto *en = new ThemedLabel(qs(d.en), body(17, QFont::Bold));
    en->setWordWrap(true);
    detail_->addWidget(en);
    // Without a meaning no label is made, as an empty one would still take up a line and its
    // spacing.
    if (!d.vi.empty()) {
        auto *vi = new ThemedLabel(qs(d.vi), body(13, QFont::Normal, Token::textSecondary));
        vi->setWordWrap(true);
        detail_->addWidget(vi);
    }
    auto *stageRow = new QHBoxLayout;
    stageRow->setSpacing(px(8, k));
    stageRow->addWidget(new designsystem::PlantTreeIcon(d.stage, 20 * k, 26 * k, false));
    stageRow->addWidget(new ThemedLabel(qs(d.stageText), body(14, QFont::DemiBold)));
    auto *next =
        new ThemedLabel(qs(d.nextReviewText), body(12, QFont::Normal, Token::textSecondary));
    next->setObjectName("nextReview");
    // Hidden only: shown before it is in the card, it would open as a window of its own.
    if (d.nextReviewText.empty())
        next->hide();
    stageRow->addWidget(next);
    stageRow->addStretch(1);
    detail_->addLayout(stageRow);
    detail_->addWidget(new designsystem::Divider);
    detail_->addWidget(new ThemedLabel(qs(d.historyTitle), body(13, QFont::DemiBold)));
    if (d.history.empty()) {
        detail_->addWidget(
            new ThemedLabel(qs(d.historyEmptyText), body(12, QFont::Normal, Token::textSecondary)));
    } else {
        auto *lines = new QVBoxLayout;
        lines->setSpacing(px(6, k));
        for (const HistoryLine &h : d.history) {
            auto *row = new QHBoxLayout;
            row->setSpacing(px(8, k));
            auto *date = new ThemedLabel(qs(h.date), body(11, QFont::Medium, Token::textSecondary));
            // Starts from the label's own font so that only the family changes and the size and
            // weight stay. With the fixed width below, the texts of all lines begin at the same
            // place.
            QFont mono = date->font();
            mono.setFamilies(
                hqxthemekit::themeTextFamilies(hqxthemekit::ThemeFontDesign::monospaced));
            date->setFont(mono);
            date->setFixedWidth(px(44, k));
            row->addWidget(date, 0, Qt::AlignTop);
            auto *text = new ThemedLabel(
                qs(h.text), body(12, QFont::Normal, h.manual ? Token::accent : Token::text));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            lines->addLayout(row);
            lines->addWidget(new designsystem::Divider);
        }
        detail_->addLayout(lines);
    }
    auto *note = new ThemedLabel(qs(d.note), body(11, QFont::Normal, Token::textSecondary));
    note->setWordWrap(true);
    detail_->addWidget(note);
    if (d.manualButtons) {
        auto *row = new QHBoxLayout;
        row->setObjectName("manualStageRow");
        row->setSpacing(px(6, k));
        row->addStretch(1);
        auto *manual =
            new ThemedLabel(qs(d.manualLabel), body(12, QFont::Normal, Token::textSecondary));
        manual->setObjectName("manualStageLabel");
        // Where the row is tight the buttons narrow, never the label.
        manual->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(manual);
        for (int n = 1; n <= 5; ++n) {
            auto *button = new QPushButton(QString::number(n));
            button->setObjectName(QStringLiteral("manualStage%1").arg(n));
            // The current stage stands out by being bold, raised and in the accent colour. At
            // stage 0 no n matches, so all five buttons are flat.
            hqxthemekit::sz(button, 12, n == d.stage ? QFont::Bold : QFont::Normal);
            button->setFlat(n != d.stage);
            // The accent colour belongs to the theme, so it is set through a tracker that follows
            // theme changes. Only ButtonText is replaced in a copy of the button's palette.
            if (n == d.stage)
                new hqxthemekit::ThemeContextTracker(
                    button, [button](hqxthemekit::ThemeContext *c) {
                        QPalette palette = button->palette();
                        palette.setColor(QPalette::ButtonText, c->theme().color.accentColor());
                        button->setPalette(palette);
                    });
            // Narrower than the style's button where the row is tight: a digit needs little.
            button->setMinimumWidth(px(22, k));
            button->setMaximumWidth(px(34, k));
            // A copy, because `d` refers into model_, which setModel overwrites. The click then
            // names the item this button was built for.
            const std::string ref = d.ref;
            connect(button, &QPushButton::clicked, this,
                    [this, ref, n] { emit manualStageRequested(ref, n); });
            row->addWidget(button);
        }
        row->addStretch(1);
        detail_->addLayout(row);
    }
    auto *review = new QPushButton(qs(d.reviewButton));
    review->setObjectName("singleReviewButton");
    hqxthemekit::sz(review, 13, QFont::Normal);
    const std::string ref = d.ref;
    connect(review, &QPushButton::clicked, this, [this, ref] { emit singleReviewRequested(ref); });
    detail_->addWidget(review, 0, Qt::AlignHCenter);
    detail_->addStretch(1);
}

void GardenView::placeCards() {
    const double k = scaleOf(this);
    // The cards stand side by side from the grid's least width, the gap and the panel's width on:
    // 776 points, which is 970 pixels at scale 1.25.
    sideBySide_ = width() >= px(440 + 16 + 320, k);
    content_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    content_->setSpacing(px(sideBySide_ ? 16 : 14, k));
    if (sideBySide_) {
        detailCard_->setFixedWidth(px(320, k));
        gridCard_->setMinimumWidth(px(440, k));
    } else {
        // setFixedWidth sets both the least and the greatest width, so both are lifted here.
        // Otherwise the stacked panel would stay 320 points wide.
        detailCard_->setMinimumWidth(0);
        detailCard_->setMaximumWidth(QWIDGETSIZE_MAX);
        gridCard_->setMinimumWidth(0);
    }
    // Side by side, each card keeps its own height at the top of the row. Stacked, the alignment
    // is cleared so that a card fills the room the column gives it.
    content_->setAlignment(gridCard_, sideBySide_ ? Qt::AlignTop : Qt::Alignment());
    content_->setAlignment(detailCard_, sideBySide_ ? Qt::AlignTop : Qt::Alignment());
}

void GardenView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The same threshold as in placeCards, and the two have to change together: if they differed,
    // widths between them would lay the cards out again at every resize. As it is, only crossing
    // the threshold does so.
    const bool wide = width() >= px(440 + 16 + 320, scaleOf(this));
    if (wide != sideBySide_)
        placeCards();
}

// The item a stage key applies to, which may differ from the one in the panel. With A active and
// the keyboard already on B, Alt+3 asks for stage 3 for B; with the focus on a picker it would be
// A.
std::optional<std::string> GardenView::stagedRef() const {
    // The tile the keyboard is on, even before the model has made it the active item.
    if (grid_->hasFocus() && grid_->currentIndex() >= 0)
        return grid_->items()[std::size_t(grid_->currentIndex())].ref();
    return model_.active;
}

// One rule for both event and keyPressEvent, so that a key claimed from the shortcuts is also one
// that gets handled. Before the first model allowManual is false and no key counts.
std::optional<int> GardenView::stageKey(const QKeyEvent *event) const {
    return manualStageKey(event->key(), event->modifiers().testFlag(Qt::AltModifier),
                          stagedRef().has_value(), model_.allowManual);
}

bool GardenView::event(QEvent *e) {
    // Claim Alt+1..5 before a menu or window shortcut sees it.
    if (e->type() == QEvent::ShortcutOverride && stageKey(static_cast<QKeyEvent *>(e))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press, which
        // keyPressEvent then handles. The type is tested before the cast, which holds only for key
        // events.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void GardenView::keyPressEvent(QKeyEvent *event) {
    if (const auto stage = stageKey(event)) {
        // stagedRef has a value here, since stageKey gives a stage only when there is an item to
        // set. Nothing between the two calls moves the focus or changes the model.
        emit manualStageRequested(*stagedRef(), *stage);
        event->accept();
        return;
    }
    // Other keys go to the base class, which ignores those it has no use for, so that they travel
    // on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace features::stats

/*
 * Builds the pane's widgets once in the constructor and then keeps them in step with the
 * coordinator. A choice in the controls either writes to the coordinator, whose change signals
 * lead back here, or changes a member of the page and asks for a refresh. Signal handlers only
 * drop caches and schedule; refresh() is where models are built, for whichever tab the coordinator
 * names. placeHeader() is a separate path that measures the header and also runs on resizes, scale
 * changes and layout requests.
 */
#include "Features/Stats/StatsPage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Stats/GardenView.h"
#include "Features/Stats/StatsInputsFrom.h"
#include "Features/Stats/StatsOverview.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace features::stats {

namespace {

using designsystem::px;
using designsystem::qs;

// The skill filter's value in the controls: -1 for every skill.
int filterValue(std::optional<Skill> skill) {
    return skill ? int(skill->value()) : -1;
}

// Inverse of filterValue(): any negative number means no filter. Other values are cast without a
// check, so only numbers that came from a Skill belong here.
std::optional<Skill> filterSkill(int value) {
    return value < 0 ? std::nullopt : std::optional<Skill>(Skill(Skill::Value(value)));
}

} // namespace

// aggregates_ is built from *app_, which works because app_ is declared before it in the class.
// The parameter app has been moved from by then, so the body uses app_.
StatsPage::StatsPage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
                     QWidget *parent)
    : QWidget(parent), app_(std::move(app)), aggregates_(new StatsAggregates(*app_, this)),
      content_(new QWidget) {
    setObjectName("statsPage");
    auto *column = new QVBoxLayout(content_);
    column_ = column;
    column->setContentsMargins(0, 0, 0, 0);

    // Header.
    auto *header = new QVBoxLayout;
    header_ = header;
    title_ = new designsystem::ThemedLabel(
        qs(l10n::tr("Thống kê")),
        {30, QFont::Bold, hqxthemekit::ThemeFontRole::title, designsystem::Token::text});
    tabs_ = new hqxthemekit::Segmented({{int(app::StatsTab::overview), qs(l10n::tr("Tổng quan"))},
                                        {int(app::StatsTab::garden), qs(l10n::tr("Vườn từ"))}},
                                       int(app_->statsTab()));
    tabs_->setObjectName("statsTabs");
    tabs_->setAccessibleName(qs(l10n::tr("Thống kê")));
    // The option values are day counts that reach setRange() unchanged; 0 is the choice without a
    // limit.
    range_ = new hqxthemekit::Segmented(
        {{7, qs(l10n::tr("7 ngày"))}, {30, qs(l10n::tr("30 ngày"))}, {0, qs(l10n::tr("Tất cả"))}},
        rangeDays_);
    range_->setObjectName("statsRange");
    range_->setAccessibleName(qs(l10n::tr("Khoảng thời gian")));
    // Placed in one row or two once laid out; in the page from the start, so that showing one
    // never opens it as a window of its own.
    for (QWidget *w : {static_cast<QWidget *>(title_), static_cast<QWidget *>(tabs_),
                       static_cast<QWidget *>(range_)})
        w->setParent(content_);
    titleRow_ = new QHBoxLayout;
    secondRow_ = new QHBoxLayout;
    header->addLayout(titleRow_);
    header->addLayout(secondRow_);
    // One list fills both the segments and the menu, so both carry the same values and refresh()
    // can select either from filterValue().
    QList<hqxthemekit::Segmented::Option> skillOptions{{-1, qs(l10n::tr("Mọi kỹ năng"))}};
    for (Skill::Value s : Skill::allCases)
        skillOptions.append({int(s), qs(Skill(s).title())});
    skillSegments_ = new hqxthemekit::Segmented(skillOptions, -1);
    skillSegments_->setObjectName("statsSkills");
    skillSegments_->setAccessibleName(qs(l10n::tr("Kỹ năng")));
    skillMenu_ = new QComboBox;
    skillMenu_->setObjectName("stats-skill-menu");
    skillMenu_->setAccessibleName(qs(l10n::tr("Kỹ năng")));
    skillMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto &[value, text] : skillOptions)
        skillMenu_->addItem(text, value);
    header->addWidget(skillSegments_, 0, Qt::AlignLeft);
    header->addWidget(skillMenu_, 0, Qt::AlignLeft);
    column->addLayout(header);

    overview_ = new StatsOverview;
    garden_ = new GardenView;
    column->addWidget(overview_);
    column->addWidget(garden_);
    column->addStretch(1);

    // placeHeader() repeats the width 1100 to work out the column, so the two must change
    // together.
    scroll_ = new hqxthemekit::AdaptiveScrollContainer(1100, content_, engine, this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll_);

    // The learner's choices.
    connect(tabs_, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { app_->setStatsTab(app::StatsTab(v.toInt())); });
    connect(range_, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { setRange(v.toInt()); });
    connect(skillSegments_, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { setSkill(filterSkill(v.toInt())); });
    // QComboBox::activated fires only for a choice by the user, so the setCurrentIndex() in
    // refresh() does not come back through setSkill().
    connect(skillMenu_, &QComboBox::activated, this,
            [this](int index) { setSkill(filterSkill(skillMenu_->itemData(index).toInt())); });
    connect(overview_, &StatsOverview::groupReviewRequested, this,
            [this] { app_->askReview(std::nullopt, std::nullopt); });
    // Without a filter this does nothing, because askReview() without a skill is the group review.
    connect(overview_, &StatsOverview::flexibleReviewRequested, this, [this] {
        if (skillFilter_)
            app_->askReview(skillFilter_, std::nullopt);
    });
    connect(overview_, &StatsOverview::dueReviewRequested, this, &StatsPage::startDueReview);
    // The garden's skill is kept apart from skillFilter_, so choosing one here leaves the
    // overview's filter and its kept model alone.
    connect(garden_, &GardenView::skillChosen, this, [this](Skill skill) {
        gardenSkill_ = skill;
        refreshLater_.schedule();
    });
    connect(garden_, &GardenView::sortChosen, this, [this](SortMode mode) {
        gardenSort_ = mode;
        refreshLater_.schedule();
    });
    // The stage filter lives in the coordinator; the page redraws when gardenFilterMasteryChanged
    // comes back.
    connect(garden_, &GardenView::stageFilterChosen, this,
            [this](std::optional<int> stage) { app_->setGardenFilterMastery(stage); });
    // A selection refreshes at once instead of waiting for the next turn, and the plants and index
    // are reused if still held.
    connect(garden_, &GardenView::itemSelected, this, [this](const std::string &ref) {
        gardenSelected_ = ref;
        refresh();
    });
    connect(garden_, &GardenView::manualStageRequested, this,
            [this](const std::string &ref, int stage) { app_->setManualMastery(ref, stage); });
    connect(garden_, &GardenView::singleReviewRequested, this,
            [this](const std::string &ref) { app_->openSingleReview(ref); });

    // The coordinator's changes.
    app::AppCoordinator *c = app_.get();
    for (auto signal : {&app::AppCoordinator::saveChanged, &app::AppCoordinator::itemsChanged,
                        &app::AppCoordinator::doneSetChanged})
        connect(c, signal, this, [this] {
            invalidateOverview();
            refreshLater_.schedule();
        });
    // For the same signal this runs after the schedule() connected above. The plants are still
    // dropped in time, because the scheduled refresh waits for a later turn of the event loop.
    connect(c, &app::AppCoordinator::saveChanged, this, [this] { gardenPlants_.reset(); });
    // The plants are made from the index, so they go whenever the index goes.
    connect(c, &app::AppCoordinator::itemsChanged, this, [this] {
        gardenPlants_.reset();
        gardenIndex_.reset();
    });
    connect(c, &app::AppCoordinator::statsTabChanged, this, [this] { refreshLater_.schedule(); });
    connect(c, &app::AppCoordinator::gardenFilterMasteryChanged, this,
            [this] { refreshLater_.schedule(); });
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *c) { restyle(c->uiScale()); });
    // The segments' width follows their fonts, which take the page's size once shown.
    content_->installEventFilter(this);
    placeHeader();
    refresh();
}

// Choosing the current range again returns early and keeps the overview's model. A real change
// takes effect in the scheduled refresh, so overview() still holds the earlier model right after
// this call.
void StatsPage::setRange(int days) {
    if (rangeDays_ == days)
        return;
    rangeDays_ = days;
    invalidateOverview();
    refreshLater_.schedule();
}

void StatsPage::setSkill(std::optional<Skill> skill) {
    if (skillFilter_ == skill)
        return;
    skillFilter_ = skill;
    invalidateOverview();
    refreshLater_.schedule();
}

// Only marks the model. While the garden is showing, refresh() returns before looking at the flag,
// so several changes there cost one rebuild when the overview is next shown.
void StatsPage::invalidateOverview() {
    overviewStale_ = true;
}

void StatsPage::refresh() {
    // This call does the work of any refresh still waiting, so that one is dropped.
    refreshLater_.cancel();
    const bool onGarden = app_->statsTab() == app::StatsTab::garden;
    // The controls are set from the state on each pass, so a change made in code, such as
    // setRange(30), shows in them too.
    tabs_->setSelection(int(app_->statsTab()));
    range_->setSelection(rangeDays_);
    skillSegments_->setSelection(filterValue(skillFilter_));
    skillMenu_->setCurrentIndex(skillMenu_->findData(filterValue(skillFilter_)));
    overview_->setVisible(!onGarden);
    garden_->setVisible(onGarden);
    placeHeader();
    if (onGarden) {
        const std::vector<std::string> sample =
            app_->sampleUnitID(gardenSkill_)
                ? app_->unitRefs(*app_->sampleUnitID(gardenSkill_), gardenSkill_)
                : std::vector<std::string>{};
        const appqueries::StudyData data = app_->studyData();
        // The index is checked against the items themselves, not just the signal, since a direct
        // refresh() may come before itemsChanged has been handled.
        if (!gardenIndex_ || !gardenIndex_->madeFrom(data.items)) {
            gardenIndex_ = GardenIndex::make(data);
            gardenPlants_.reset();
        }
        if (!gardenPlants_)
            gardenPlants_.emplace(data, gardenIndex_);
        // Built on each pass without a cache, as it depends on the current time as well as the
        // filters and selection.
        garden_->setModel(buildGardenViewModel(data, *gardenPlants_, gardenSkill_,
                                               app_->gardenFilterMastery(), gardenSort_,
                                               gardenSelected_, app_->nowMs(), sample));
        return;
    }
    // The day moves on at midnight even when nothing was saved.
    const std::string today =
        app::AppCoordinator::dayKey(masteryv2::Date::fromUnixMs(app_->nowMs()));
    // The day is compared when a refresh runs: the first one after midnight finds a key unlike
    // overviewDay_ and rebuilds, even with the stale flag clear.
    if (overviewStale_ || !overviewModel_ || today != overviewDay_) {
        overviewModel_ = buildStatsViewModel(aggregates_->inputs(rangeDays_, skillFilter_));
        overviewDay_ = today;
        overviewStale_ = false;
        ++overviewBuilds_;
    }
    overview_->setModel(*overviewModel_);
}

// Sets the active review and clears any pending request before opening the screen. It opens
// review.skill, not the filter, because dueReviewConfig() may replace the skill.
void StatsPage::startDueReview() {
    if (!skillFilter_)
        return;
    const apptypes::ReviewConfig review =
        dueReviewConfig(*skillFilter_, app_->save().prefs.adaptiveHint, app_->hint(*skillFilter_));
    app_->setActiveReview(review);
    app_->setReviewRequest(std::nullopt);
    app_->open("review", review.skill, false);
}

void StatsPage::restyle(double k) {
    column_->setSpacing(px(18, k));
    header_->setSpacing(px(12, k));
    titleRow_->setSpacing(px(12, k));
    placeHeader();
}

// A layout request is posted when a child's size hint changes, which may alter what fits. The
// event is still passed on, so the content lays itself out as usual.
bool StatsPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        placeHeader();
    return QWidget::eventFilter(watched, event);
}

void StatsPage::placeHeader() {
    const bool overview = app_->statsTab() == app::StatsTab::overview;
    const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
    const int available = int(
        hqxthemekit::AdaptiveScrollContainer::columnWidth(scroll_->viewport()->width(), 1100, k));
    // The range control counts even on the garden tab, where it is hidden, so switching tabs does
    // not change the arrangement. The extra 24 is two of the 12 spacings that restyle() sets.
    const int rowWidth = title_->sizeHint().width() + tabs_->sizeHint().width() +
                         range_->sizeHint().width() + px(24, k);
    // Before the viewport has a width, everything is taken to fit. Later, a row needing 700 in a
    // column of 600 goes onto two lines.
    const bool oneRow = available <= 0 || rowWidth <= available;
    const bool segmentsFit = available <= 0 || skillSegments_->sizeHint().width() <= available;
    range_->setVisible(overview);
    // On the overview exactly one of the two skill controls shows; on the garden neither does.
    skillSegments_->setVisible(overview && segmentsFit);
    skillMenu_->setVisible(overview && !segmentsFit);
    // Visibility is set before this return because it can change while the arrangement stays.
    // Stopping here also keeps the layout requests caused by a rearrangement from starting another
    // one through eventFilter().
    if (oneRow_ == oneRow)
        return;
    oneRow_ = oneRow;
    // Put the title row back together.
    for (QWidget *w : {title_, static_cast<QWidget *>(tabs_), static_cast<QWidget *>(range_)}) {
        // Removing a widget from a layout that does not hold it does nothing, so there is no need
        // to know which row each one was in.
        titleRow_->removeWidget(w);
        secondRow_->removeWidget(w);
    }
    // Only the stretches are left by now. takeAt() hands over ownership, so each item must be
    // deleted here.
    while (QLayoutItem *item = titleRow_->takeAt(0))
        delete item;
    while (QLayoutItem *item = secondRow_->takeAt(0))
        delete item;
    if (oneRow) {
        titleRow_->addWidget(title_, 0, Qt::AlignBaseline);
        titleRow_->addWidget(tabs_, 0, Qt::AlignVCenter);
        titleRow_->addStretch(1);
        titleRow_->addWidget(range_, 0, Qt::AlignVCenter);
    } else {
        // The stretches on both sides centre the title and tabs, while the range control moves to
        // the left of the second row.
        titleRow_->addStretch(1);
        titleRow_->addWidget(title_, 0, Qt::AlignVCenter);
        titleRow_->addWidget(tabs_, 0, Qt::AlignVCenter);
        titleRow_->addStretch(1);
        secondRow_->addWidget(range_, 0, Qt::AlignLeft);
        secondRow_->addStretch(1);
    }
}

void StatsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeHeader();
}

} // namespace features::stats

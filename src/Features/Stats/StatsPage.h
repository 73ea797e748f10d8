#pragma once
// The statistics pane over the coordinator: the header (title, the tab control bound to the
// coordinator's statsTab, the range and skill filters of the overview) above the overview or the
// word garden. The overview's model is computed once per change and kept until the saved state,
// the content, a filter or the day changes; the garden's model is rebuilt when the saved state,
// the items or the shared stage filter change, over the plants read from the saved state (kept
// until it or the items change) and an index of the items (kept until the items change). Both
// rebuild through one coalescing slot.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/CoalescedRefresh.h"
#include "Features/Stats/GardenModel.h"
#include "Features/Stats/StatsInputsFrom.h"
#include "Features/Stats/StatsViewModel.h"

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class AdaptiveScrollContainer;
class Segmented;
class ThemeEngine;
} // namespace hqxthemekit

namespace features::stats {

class GardenView;
class StatsOverview;

class StatsPage : public QWidget {
    Q_OBJECT

public:
    StatsPage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
              QWidget *parent = nullptr);

    StatsOverview *overview() const { return overview_; }
    GardenView *garden() const { return garden_; }
    hqxthemekit::Segmented *tabs() const { return tabs_; }
    hqxthemekit::Segmented *rangeControl() const { return range_; }
    hqxthemekit::Segmented *skillSegments() const { return skillSegments_; }
    QComboBox *skillMenu() const { return skillMenu_; }

    int range() const { return rangeDays_; }
    std::optional<Skill> skill() const { return skillFilter_; }
    void setRange(int days);
    void setSkill(std::optional<Skill> skill);
    // Builds what is stale now (the coalesced refresh runs on the next turn of the event loop).
    void refresh();
    // How many times the overview's model was computed (it is kept between refreshes).
    int overviewBuilds() const { return overviewBuilds_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void invalidateOverview();
    // The lengths of the page at the interface size.
    void restyle(double k);
    // The title row on one line or two, and the skill filter as segments or a menu: whichever
    // fits the column.
    void placeHeader();
    void startDueReview();

    std::shared_ptr<app::AppCoordinator> app_;
    StatsAggregates *aggregates_;
    hqxthemekit::AdaptiveScrollContainer *scroll_;
    QWidget *content_;
    QVBoxLayout *column_;
    QVBoxLayout *header_;
    QHBoxLayout *titleRow_;
    QHBoxLayout *secondRow_;
    QWidget *title_;
    hqxthemekit::Segmented *tabs_;
    hqxthemekit::Segmented *range_;
    hqxthemekit::Segmented *skillSegments_;
    QComboBox *skillMenu_;
    StatsOverview *overview_;
    GardenView *garden_;
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};

    // The title row's arrangement in place (none before the first).
    std::optional<bool> oneRow_;

    int rangeDays_ = 7;
    std::optional<Skill> skillFilter_;
    // The kept overview model and what it was built for.
    bool overviewStale_ = true;
    std::optional<StatsViewModel> overviewModel_;
    std::string overviewDay_;
    int overviewBuilds_ = 0;

    // The garden's own state.
    Skill gardenSkill_ = Skill::vocab;
    SortMode gardenSort_ = SortMode::weakFirst;
    std::optional<std::string> gardenSelected_;
    // The item table and the saved state as the garden reads them.
    std::shared_ptr<const GardenIndex> gardenIndex_;
    std::optional<GardenPlants> gardenPlants_;
};

} // namespace features::stats

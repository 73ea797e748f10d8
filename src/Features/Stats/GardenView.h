#pragma once
// The word garden (QuenwickGroveView): the skill, stage and sort pickers, the plant grid and the
// detail panel of the active item. Shows a GardenViewModel and reports what the learner chose;
// Alt+1..5 set the active item's stage by hand when the model allows it.

#include <QWidget>

#include "Features/Stats/GardenModel.h"

class QBoxLayout;
class QVBoxLayout;

namespace hqxthemekit {
class Segmented;
class ThemedCard;
} // namespace hqxthemekit

namespace features::stats {

class GardenGrid;

class GardenView : public QWidget {
    Q_OBJECT

public:
    explicit GardenView(QWidget *parent = nullptr);

    void setModel(const GardenViewModel &model);
    const GardenViewModel &model() const { return model_; }
    GardenGrid *grid() const { return grid_; }
    // Whether the grid and the panel stand side by side.
    bool sideBySide() const { return sideBySide_; }

signals:
    void skillChosen(apptypes::Skill skill);
    void stageFilterChosen(std::optional<int> stage);
    void sortChosen(features::stats::SortMode mode);
    void itemSelected(const std::string &ref);
    void manualStageRequested(const std::string &ref, int stage);
    void singleReviewRequested(const std::string &ref);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildDetail();
    void placeCards();
    std::optional<int> stageKey(const QKeyEvent *event) const;
    std::optional<std::string> stagedRef() const;

    GardenViewModel model_;
    bool built_ = false;
    bool sideBySide_ = true;
    hqxthemekit::Segmented *skills_;
    hqxthemekit::Segmented *stages_;
    hqxthemekit::Segmented *sorts_;
    QBoxLayout *content_;
    hqxthemekit::ThemedCard *gridCard_;
    hqxthemekit::ThemedCard *detailCard_;
    GardenGrid *grid_;
    QWidget *placeholder_;
    QVBoxLayout *detail_;
};

} // namespace features::stats

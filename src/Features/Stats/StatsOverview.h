#pragma once
// The overview tab of the statistics pane: shows a StatsViewModel (tiles, the cards row, the
// charts or their placeholder, the table, the calendar and the hardest phrases) and reports the
// review buttons. setModel rebuilds the content only when the model differs.

#include <QWidget>

#include "Features/Stats/StatsViewModel.h"

class QVBoxLayout;

namespace features::stats {

class StatsOverview : public QWidget {
    Q_OBJECT

public:
    explicit StatsOverview(QWidget *parent = nullptr);

    void setModel(const StatsViewModel &model);
    const StatsViewModel &model() const { return model_; }

signals:
    void groupReviewRequested();    // askReview with no skill and no focus
    void dueReviewRequested();      // the filter skill's due review, at once
    void flexibleReviewRequested(); // askReview with the filter skill

private:
    void rebuild();
    QWidget *tiles(double k);
    QWidget *cardsRow(double k);
    QWidget *weekCard(double k);
    QWidget *healthCard(double k);
    QWidget *charts(double k);
    QWidget *tableCard(double k);
    QWidget *calendarCard(double k);
    QWidget *hardestCard(double k);

    StatsViewModel model_;
    bool built_ = false;
    QVBoxLayout *box_;
};

} // namespace features::stats

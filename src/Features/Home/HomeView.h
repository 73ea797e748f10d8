#pragma once
// The home pane: shows a HomeViewModel and reports what the learner pressed. It holds no state
// of its own; setModel rebuilds the content only when the model differs, inside the same
// scrolling container, so the scroll position stays. A new interface size restyles the content
// in place.

#include <QPointer>
#include <QWidget>

#include "DesignSystem/ScaledLengths.h"
#include "Features/Home/HomeViewModel.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Skill.h"

namespace hqxthemekit {
class AdaptiveScrollContainer;
class ThemeEngine;
} // namespace hqxthemekit

class QVBoxLayout;

namespace home {

class HomeView : public QWidget {
    Q_OBJECT

public:
    explicit HomeView(hqxthemekit::ThemeEngine *engine, QWidget *parent = nullptr);

    void setModel(const HomeViewModel &model);
    // Shown under the greeting and kept across rebuilds (the survey banner).
    void setBanner(QWidget *banner);
    // Shown right under the greeting and kept across rebuilds (the update card).
    void setUpdateCard(QWidget *card);
    // Shown above the greeting and kept across rebuilds (the route notice).
    void setNotice(QWidget *notice);
    const HomeViewModel &model() const { return model_; }
    hqxthemekit::AdaptiveScrollContainer *scrollArea() const { return scroll_; }

signals:
    void learnNewRequested(apptypes::Skill skill);
    void dueReviewRequested(apptypes::ReviewConfig review);
    void flexibleReviewRequested();
    void gardenStageRequested(int stage);
    void skillRequested(apptypes::Skill skill);

private:
    void rebuild();
    // A column whose spacing (points) follows the size.
    QVBoxLayout *column(QWidget *parent, double spacing, double k);
    QWidget *learnNewCard(double k);
    QWidget *reviewCard(double k);
    QWidget *tiles(double k);
    QWidget *gardenCard(double k);
    QWidget *skillGrid(double k);

    HomeViewModel model_;
    bool built_ = false;
    hqxthemekit::AppThemeDefinition builtTheme_;
    designsystem::ScaleSetters scaled_;
    hqxthemekit::AdaptiveScrollContainer *scroll_;
    QWidget *content_;
    QPointer<QWidget> notice_;
    QPointer<QWidget> banner_;
    QPointer<QWidget> updateCard_;
};

} // namespace home

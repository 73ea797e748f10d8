#pragma once
// The skill page over the coordinator: rebuilds its view model through one coalescing slot when
// the coordinator's state changes, and turns the learner's presses into coordinator calls (a unit
// row raises the start sheet's request, the buttons the review sheet and the two editors). The
// track filter is the page's own state and is never stored.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "App/Coordinator/Navigation.h"
#include "DesignSystem/CoalescedRefresh.h"
#include "Features/SkillPage/SkillView.h"

namespace app {
class AppCoordinator;
}

namespace skillpage {

class SkillPage : public QWidget {
    Q_OBJECT

public:
    SkillPage(std::shared_ptr<app::AppCoordinator> app, apptypes::Skill skill,
              hqxthemekit::ThemeEngine *engine, QWidget *parent = nullptr);

    apptypes::Skill skill() const { return skill_; }
    SkillView *view() const { return view_; }
    // Builds the model now (the coalesced refresh runs on the next turn of the event loop).
    void refresh();

private:
    void pressRow(const std::string &unitID);
    void startDueReview(int limit);

    std::shared_ptr<app::AppCoordinator> app_;
    apptypes::Skill skill_;
    CurriculumTrack track_ = CurriculumTrack::all;
    SkillView *view_;
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

} // namespace skillpage

/*
 * Starts reviews from outside the study screens: the review's settings go into the coordinator
 * first, then its "review" pane is opened.
 */
#include "Program/Shell/StudyActions.h"

#include "App/Coordinator/AppCoordinator.h"

namespace shell {

void startDueReview(app::AppCoordinator &app, apptypes::Skill skill) {
    app.setScreen(app::Screen::main());
    // -1 asks for adaptive hints in place of a fixed level.
    app.setActiveReview(
        apptypes::ReviewConfig{skill, apptypes::ReviewFocus::due, 20,
                               app.save().prefs.adaptiveHint ? -1 : app.hint(skill)});
    app.open("review", skill, false);
}

void askReview(app::AppCoordinator &app) {
    const auto due = app.dueBySkill();
    if (!due.empty())
        startDueReview(app, due.front().skill);
}

} // namespace shell

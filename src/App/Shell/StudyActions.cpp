/*
 * Starts reviews and the next piece of study by setting the coordinator's screen and active review
 * before opening a lesson.
 */
#include "Shell/StudyActions.h"

#include "Coordinator/AppCoordinator.h"

namespace shell {

void startDueReview(app::AppCoordinator &app, apptypes::Skill skill) {
    app.setScreen(app::Screen::main());
    // With adaptiveHint on, -1 is passed in place of the skill's own hint level.
    app.setActiveReview(
        apptypes::ReviewConfig{skill, apptypes::ReviewFocus::due, 20,
                               app.save().prefs.adaptiveHint ? -1 : app.hint(skill)});
    app.open("review", skill, false);
}

// Due reviews come before new units; with neither, only the main screen is shown.
void startNext(app::AppCoordinator &app) {
    app.setScreen(app::Screen::main());
    const auto due = app.dueBySkill();
    if (!due.empty()) {
        startDueReview(app, due.front().skill);
        return;
    }
    if (const auto next = app.next(apptypes::Skill::vocab))
        app.open(next->unit.id.toStdString(), apptypes::Skill::vocab);
}

void askReview(app::AppCoordinator &app) {
    const auto due = app.dueBySkill();
    if (!due.empty())
        startDueReview(app, due.front().skill);
}

} // namespace shell

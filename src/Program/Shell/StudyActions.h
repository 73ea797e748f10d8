#pragma once
// Study actions the menus and the tray share.

#include "Learner/AppTypes/Skill.h"

namespace app {
class AppCoordinator;
}

namespace shell {

// The due review of a skill in the main window: focus due, 20 items, adaptive hints or the
// skill's stored level.
void startDueReview(app::AppCoordinator &app, apptypes::Skill skill);
// A review of the first skill with due items; nothing when none is due.
void askReview(app::AppCoordinator &app);

} // namespace shell

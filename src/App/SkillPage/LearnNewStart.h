#pragma once
// Starting a batch of new items from a page: the unit proposed for the skill, its first unseen
// items up to the batch size, then the lesson opens on that batch. Without a proposal the skill's
// page is shown.

#include "AppTypes/Skill.h"

namespace app {
class AppCoordinator;
}

namespace skillpage {

void startLearnNew(app::AppCoordinator &app, apptypes::Skill skill);

} // namespace skillpage

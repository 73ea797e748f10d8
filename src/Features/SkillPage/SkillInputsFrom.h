#pragma once
// The skill page's inputs read from the coordinator's state and queries.

#include "Features/SkillPage/SkillViewModel.h"

namespace app {
class AppCoordinator;
}

namespace skillpage {

SkillInputs skillInputs(app::AppCoordinator &app, apptypes::Skill skill, CurriculumTrack track);

} // namespace skillpage

#pragma once
// The statistics pane's inputs read from the coordinator at one moment.

#include <optional>

#include "Features/Stats/StatsViewModel.h"

namespace app {
class AppCoordinator;
}

namespace features::stats {

StatsInputs statsInputs(app::AppCoordinator &app, int range, std::optional<Skill> skill);

} // namespace features::stats

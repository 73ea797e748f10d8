#pragma once
// The result screen's inputs read from the coordinator at the moment of the call.

#include <optional>
#include <string>

#include "Features/Study/Results/ResultViewModel.h"

namespace app {
class AppCoordinator;
}

namespace studyresults {

ResultInputs resultInputs(app::AppCoordinator &app, const std::string &unitID, Skill skill,
                          const std::optional<std::string> &selected);

// The unit after `unitID` in the skill's catalog (else the main one); none without a catalog.
std::optional<std::pair<std::string, std::string>>
unitAfter(const app::AppCoordinator &app, const std::string &unitID, Skill skill);

} // namespace studyresults

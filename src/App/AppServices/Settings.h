#pragma once
// The learner's study settings as the engine takes them. Main thread only.

#include <optional>
#include <string>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Skill.h"

namespace appservices {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The learner overrides document of one session; `review` for a review session.
    virtual std::string overridesJSON(apptypes::Skill skill,
                                      const std::optional<apptypes::ReviewConfig> &review) = 0;
};

} // namespace appservices

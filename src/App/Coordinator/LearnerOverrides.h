#pragma once
// The learner-overrides document of each session: the preferences' study switches, input method
// and bilingual order, and per stage the step table's rounds and the hint level (fixed by the
// learner or set by the review).

#include <functional>

#include "App/AppServices/Settings.h"
#include "Learner/AppTypes/SaveData.h"

namespace app {

class LearnerOverrides final : public appservices::SettingsStore {
public:
    // `save` is read at every call; it must outlive this object.
    explicit LearnerOverrides(const apptypes::SaveData &save) : save_(save) {}

    std::string overridesJSON(apptypes::Skill skill,
                              const std::optional<apptypes::ReviewConfig> &review) override;
    // The same without a skill: the maps carry only what a review sets.
    std::string overridesJSON(std::optional<apptypes::Skill> skill,
                              const std::optional<apptypes::ReviewConfig> &review) const;

private:
    const apptypes::SaveData &save_;
};

} // namespace app

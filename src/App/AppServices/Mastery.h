#pragma once
// Items' mastery stages as the coordinator keeps them. Main thread only.

#include <optional>
#include <string>

#include "Learner/AppTypes/SaveData.h"
#include "Learner/MasteryV2/MasteryStage.h"

namespace appservices {

class Mastery {
public:
    virtual ~Mastery() = default;

    // From the saved memory and manual stages; unseen without a record or without a reference.
    virtual masteryv2::MasteryStage masteryStage(const std::optional<std::string> &itemRef) = 0;
    // Sets the learner's stage of the item (clamped to 1..5), logs it in the mastery history
    // and updates the last round's change list.
    virtual void setManualMastery(const std::string &itemRef, int stage) = 0;
};

// An item's stage in a saved state by the coordinator's rule: a stage set by hand wins over the
// memory record; unseen without either.
masteryv2::MasteryStage masteryStageIn(const apptypes::SaveData &save, const std::string &itemRef);

// The logged reason of a stage set by hand, from stage `from` to `to` with the shortcut of `to`;
// the one text every path that sets a stage by hand stores.
std::string manualMasteryReason(int from, int to);

} // namespace appservices

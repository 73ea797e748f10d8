#pragma once

// Mastery changes of a round and of a stage set by hand: the change list derived from a round's
// recall when the session gave none, and the learner's own stage written into the saved state.

#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/MasteryV2/MasteryLog.h"
#include "App/Queries/StudyData.h"

namespace appqueries {

// One change per recalled reference that is a known item, in order: to its stage now (at least
// 1), from the newest logged change's stage and reason, else from the same stage with
// "Hoàn thành lượt gõ".
std::vector<masteryv2::RoundMasteryChange> changesFromRecall(const apptypes::SaveData &save,
                                                             const ItemTable &items,
                                                             const apptypes::Recall &recall);

// The stage `level` (clamped to 1..5) set by hand on `ref`: the hand-set stage, the memory
// record's level and target hint (a fresh record when there is none; `n` at least 1), a log entry
// at the front of the item's history (at most 20 kept) and the dirty flag. Returns the entry.
masteryv2::MasteryLogEntry setStageByHand(apptypes::SaveData &save, const std::string &ref,
                                          int level, std::string entryID, masteryv2::Date at);

// Applies a hand-set change to the round's change list: the first entry of the reference takes
// the new stage, reason and next-review text. False when the list has no entry for it.
bool applyToRoundChanges(std::vector<masteryv2::RoundMasteryChange> &changes,
                         const apptypes::SaveData &save, const masteryv2::MasteryLogEntry &entry,
                         const std::string &ref);

} // namespace appqueries

#pragma once

// Reads about one finished round: the round before it and the sentence shared after it.

#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/SaveData.h"

namespace appqueries {

// The round a result's speed is compared with: the latest finished round of `unit` and `skill`
// with a measured speed, other than `lastResult`, walking the history from its end; none when
// there is no such round.
std::optional<apptypes::Attempt> previous(const std::vector<apptypes::Attempt> &history,
                                          const std::string &unit, apptypes::Skill skill,
                                          const std::optional<apptypes::Attempt> &lastResult);

// The Vietnamese sentence shared after a round, in the interface language; `unitTitle` is the
// title of the round's unit. A speed that was not measured is left out.
std::string shareText(const apptypes::Attempt &attempt, const std::string &unitTitle);

} // namespace appqueries

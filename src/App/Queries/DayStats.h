#pragma once

// Per-day statistics of the attempt history: the day table, today's minutes and the streak.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "App/Queries/DayKeys.h"

namespace appqueries {

// One DayStat per day key with at least one round of `skill` (of any skill when none), finished
// or not. `minutes` is the seconds of the day over 60, not rounded.
std::map<std::string, apptypes::DayStat> days(const std::vector<apptypes::Attempt> &history,
                                              std::optional<apptypes::Skill> skill,
                                              const DayKeyOf &keyOf = localDayKey);

// Minutes studied on the day of `now`, over all skills; 0 without a round that day.
double todayMinutes(const std::vector<apptypes::Attempt> &history, Date now,
                    const DayKeyOf &keyOf = localDayKey);

// Consecutive study days ending with the day of `now`, or with the day before when nothing was
// studied yet today; 0 when neither day has a round.
int streak(const std::vector<apptypes::Attempt> &history, Date now,
           const DayKeyOf &keyOf = localDayKey);
// The same from a day table of every skill and the day key of `now`.
int streak(const std::map<std::string, apptypes::DayStat> &allDays, const std::string &todayKey);

} // namespace appqueries

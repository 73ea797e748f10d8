#pragma once

// Day keys ("yyyy-MM-dd", the learner's local calendar day) and stepping between days.
//
// Days are stepped on the calendar, never by 86 400 seconds: around a daylight-saving change a
// local day lasts 23 or 25 hours, and a fixed step would skip a day or land on the same one twice.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Learner/MasteryV2/Date.h"

namespace appqueries {

using masteryv2::Date;

// The day key of a moment. The queries take one so that tests can fix the zone; the program uses
// localDayKey.
using DayKeyOf = std::function<std::string(Date)>;

// The day key of `date` in the current local time zone (appservices::dayKey).
std::string localDayKey(Date date);

// The calendar day before `key` ("2025-03-01" -> "2025-02-28"); empty when `key` is not a
// "yyyy-MM-dd" date.
std::string previousDayKey(std::string_view key);

// The keys of the `count` calendar days that end with the day of `now`, oldest first.
std::vector<std::string> recentDayKeys(Date now, int count, const DayKeyOf &keyOf = localDayKey);

} // namespace appqueries

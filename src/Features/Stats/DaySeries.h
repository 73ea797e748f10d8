#pragma once
// The calendar behind the statistics: the span of the whole history, the day series ending
// today, the seven days of the week card and the twelve weeks of the study calendar.
//
// Everything steps on the calendar from today's day key, never by 86 400 seconds: around a
// daylight-saving change a local day lasts 23 or 25 hours, and a fixed step would show one day
// twice or skip one.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Learner/AppTypes/Measure.h"

namespace features::stats {

using DayTable = std::map<std::string, apptypes::DayStat>;

// Longest series of the whole history, in days.
inline constexpr int kMaxSpan = 366;

// Days from the earliest day of `days` to `todayKey`, both included, at most 366; 7 for an empty
// table or an earliest key that is not a date. At most 1 when the earliest day lies after today.
int span(const DayTable &days, std::string_view todayKey);

// The days shown for a range (7, 30, or 0 for the whole history): the range, else the span of
// `days` and at least 1.
int dayCount(int range, const DayTable &days, std::string_view todayKey);

// `count` records ending with today, oldest first; a day without a record is {key, 0, 0, 0}.
std::vector<apptypes::DayStat> daySeries(const DayTable &days, std::string_view todayKey,
                                         int count);

// Weekday of a day key in the Sunday-first numbering (1 = Sunday ... 7 = Saturday); 0 when the
// key is not a date.
int weekdayOf(std::string_view key);

// The twelve weeks of the calendar, Monday to Sunday, the last column the current week:
// weeks[w][d] is the key of day d (0 = Monday) of week w (0 = eleven weeks back). Empty when
// `todayKey` is not a date.
std::vector<std::vector<std::string>> calendarWeeks(std::string_view todayKey);

// Indices of at most about `desired` evenly spaced labels over `count` values, first one
// included.
std::vector<int> axisTicks(int count, int desired = 8);

} // namespace features::stats

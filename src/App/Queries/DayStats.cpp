/*
 * Groups the rounds of the history by the day key that keyOf gives and derives the day table,
 * today's minutes and the streak from those keys. Both streak forms end in streakOver, which needs
 * nothing but a container that can be asked for a key.
 */
#include "App/Queries/DayStats.h"

#include "App/Queries/Averages.h"

#include <set>

namespace appqueries {

using apptypes::Attempt;
using apptypes::DayStat;

std::map<std::string, DayStat> days(const std::vector<Attempt> &history,
                                    std::optional<apptypes::Skill> skill, const DayKeyOf &keyOf) {
    std::map<std::string, std::vector<Attempt>> groups;
    for (const Attempt &a : history) {
        if (!skill || a.skill == *skill) {
            groups[keyOf(a.at)].push_back(a);
        }
    }
    std::map<std::string, DayStat> out;
    for (const auto &[key, group] : groups) {
        long long seconds = 0;
        for (const Attempt &a : group) {
            seconds += a.seconds;
        }
        const Averages avg = averagesOf(group);
        // A group exists only once a round was put in it, so no day is empty; 90 and 45 seconds
        // give 135 / 60 = 2.25 minutes.
        out.emplace(key, DayStat{key, static_cast<double>(seconds) / 60.0, avg.wpm, avg.acc});
    }
    return out;
}

namespace {

template <class Days> int streakOver(const Days &all, const std::string &todayKey) {
    std::string key = todayKey;
    // A day without a round yet does not break the streak: with today 2025-03-02 missing and
    // 2025-03-01 and 2025-02-28 present, the count starts at 2025-03-01 and gives 2.
    if (!all.contains(key)) {
        key = previousDayKey(key);
    }
    int count = 0;
    while (all.contains(key)) {
        ++count;
        key = previousDayKey(key);
    }
    return count;
}

} // namespace

// Today's minutes and the streak need only the day of each round, not the day table.

double todayMinutes(const std::vector<Attempt> &history, Date now, const DayKeyOf &keyOf) {
    const std::string today = keyOf(now);
    long long seconds = 0;
    for (const Attempt &a : history)
        if (keyOf(a.at) == today)
            seconds += a.seconds;
    return static_cast<double>(seconds) / 60.0;
}

int streak(const std::vector<Attempt> &history, Date now, const DayKeyOf &keyOf) {
    std::set<std::string> studied;
    for (const Attempt &a : history)
        studied.insert(keyOf(a.at));
    return streakOver(studied, keyOf(now));
}

int streak(const std::map<std::string, DayStat> &all, const std::string &todayKey) {
    return streakOver(all, todayKey);
}

} // namespace appqueries

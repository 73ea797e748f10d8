#include "App/Queries/DayStats.h"

#include "App/Queries/Averages.h"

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
        out.emplace(key, DayStat{key, static_cast<double>(seconds) / 60.0, avg.wpm, avg.acc});
    }
    return out;
}

double todayMinutes(const std::vector<Attempt> &history, Date now, const DayKeyOf &keyOf) {
    const auto all = days(history, std::nullopt, keyOf);
    const auto it = all.find(keyOf(now));
    return it == all.end() ? 0.0 : it->second.minutes;
}

int streak(const std::vector<Attempt> &history, Date now, const DayKeyOf &keyOf) {
    return streak(days(history, std::nullopt, keyOf), keyOf(now));
}

int streak(const std::map<std::string, DayStat> &all, const std::string &todayKey) {
    std::string key = todayKey;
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

} // namespace appqueries

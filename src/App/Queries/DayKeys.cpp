#include "App/Queries/DayKeys.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "App/AppServices/SavedState.h"

namespace appqueries {

std::string localDayKey(Date date) {
    const auto ms = static_cast<qint64>(std::floor(date.unixMs()));
    return appservices::dayKey(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

namespace {

bool readNumber(std::string_view text, int &out) {
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

} // namespace

std::string previousDayKey(std::string_view key) {
    int y = 0;
    int m = 0;
    int d = 0;
    if (key.size() != 10 || key[4] != '-' || key[7] != '-' || !readNumber(key.substr(0, 4), y) ||
        !readNumber(key.substr(5, 2), m) || !readNumber(key.substr(8, 2), d)) {
        return {};
    }
    using namespace std::chrono;
    const year_month_day day{year{y}, month{static_cast<unsigned>(m)},
                             std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) {
        return {};
    }
    const year_month_day before{sys_days{day} - days{1}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
    return text;
}

std::vector<std::string> recentDayKeys(Date now, int count, const DayKeyOf &keyOf) {
    std::vector<std::string> keys;
    std::string key = keyOf(now);
    for (int i = 0; i < count && !key.empty(); ++i) {
        keys.push_back(key);
        key = previousDayKey(key);
    }
    std::reverse(keys.begin(), keys.end());
    return keys;
}

} // namespace appqueries

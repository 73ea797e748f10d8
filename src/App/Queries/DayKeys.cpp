#include "App/Queries/DayKeys.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>

#include "App/AppServices/SavedState.h"

namespace appqueries {

std::string localDayKey(Date date) {
    // The C library's local time without asking for the zone again at every call, which costs a
    // look at the zone file each time; a queries pass takes thousands of keys. A change of the
    // system's zone is seen within a second.
    static std::atomic<std::int64_t> zoneReadAt{std::numeric_limits<std::int64_t>::min()};
    const std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    if (zoneReadAt.exchange(second, std::memory_order_relaxed) != second)
        tzset();
    const double ms = std::floor(date.unixMs());
    // Four-digit years only (about 5 to 9800); other times, and what is not a number, as before.
    const bool plain = ms > -6.2e13 && ms < 2.5e14;
    const auto seconds = plain ? static_cast<std::time_t>(std::floor(ms / 1000)) : 0;
    std::tm local{};
    if (!plain || !localtime_r(&seconds, &local))
        return appservices::dayKey(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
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

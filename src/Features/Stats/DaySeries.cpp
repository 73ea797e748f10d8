/*
 * Turns day keys into calendar dates and back to lay out the statistics by day. Keys are ISO
 * dates, whose text order is their date order, so the first entry of the table is its earliest
 * day.
 */
#include "Features/Stats/DaySeries.h"

#include <QDate>
#include <QString>

#include <algorithm>

#include "App/Queries/DayKeys.h"

namespace features::stats {

namespace {

QDate dateOf(std::string_view key) {
    if (key.size() != 10)
        return {};
    return QDate::fromString(QString::fromLatin1(key.data(), qsizetype(key.size())), Qt::ISODate);
}

std::string keyOf(const QDate &date) {
    return date.toString(Qt::ISODate).toStdString();
}

} // namespace

int span(const DayTable &days, std::string_view todayKey) {
    if (days.empty())
        return 7;
    const QDate first = dateOf(days.begin()->first);
    const QDate today = dateOf(todayKey);
    if (!first.isValid() || !today.isValid())
        return 7;
    // The 1 counts both ends: 1 to 7 March is 6 + 1 = 7. A first day after today gives 0 or less,
    // which dayCount raises to 1.
    return int(std::min<qint64>(first.daysTo(today) + 1, kMaxSpan));
}

int dayCount(int range, const DayTable &days, std::string_view todayKey) {
    if (range != 0)
        return range;
    return std::max(span(days, todayKey), 1);
}

std::vector<apptypes::DayStat> daySeries(const DayTable &days, std::string_view todayKey,
                                         int count) {
    std::vector<apptypes::DayStat> series;
    series.reserve(std::size_t(std::max(count, 0)));
    std::string key(todayKey);
    // Walks back from today, then reverses; an empty key ends the walk early, leaving fewer than
    // `count` records.
    for (int i = 0; i < count && !key.empty(); ++i) {
        const auto it = days.find(key);
        series.push_back(it != days.end() ? it->second : apptypes::DayStat{key, 0, 0, 0});
        key = appqueries::previousDayKey(key);
    }
    std::reverse(series.begin(), series.end());
    return series;
}

int weekdayOf(std::string_view key) {
    const QDate date = dateOf(key);
    // Qt counts Monday 1 ... Sunday 7.
    return date.isValid() ? date.dayOfWeek() % 7 + 1 : 0;
}

std::vector<std::vector<std::string>> calendarWeeks(std::string_view todayKey) {
    const QDate today = dateOf(todayKey);
    if (!today.isValid())
        return {};
    const int w = weekdayOf(todayKey);
    // (w + 5) % 7 is the days since Monday: 0 for Monday (2), 6 for Sunday (1). The 77 days are
    // the eleven earlier weeks.
    const QDate start = today.addDays(-((w + 5) % 7) - 77);
    std::vector<std::vector<std::string>> weeks(12, std::vector<std::string>(7));
    for (int week = 0; week < 12; ++week)
        for (int day = 0; day < 7; ++day)
            weeks[std::size_t(week)][std::size_t(day)] = keyOf(start.addDays(week * 7 + day));
    return weeks;
}

std::vector<int> axisTicks(int count, int desired) {
    std::vector<int> ticks;
    if (count <= 0)
        return ticks;
    desired = std::max(desired, 1);
    // Rounded up to keep within `desired`: 30 values and 8 labels give 37 / 8 = 4, so 0, 4 ... 28,
    // eight ticks.
    const int step = std::max(1, (count + desired - 1) / desired);
    for (int i = 0; i < count; i += step)
        ticks.push_back(i);
    return ticks;
}

} // namespace features::stats

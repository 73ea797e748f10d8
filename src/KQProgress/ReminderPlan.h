// What the daily study reminders say and when they fire, as plain values: one request for today
// and each of the next six days at the learner's chosen local time (none for a time already
// past, none today once the day's goal is met), and "remind-later" an hour after "later".
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <vector>

namespace kqprogress {

struct ReminderPrefs {
    bool remind = false;
    int hour = 20;
    int minute = 0;
    int goalMinutes = 10;
};

// What the texts name, as they stand when the reminders are planned.
struct ReminderFacts {
    double todayMinutes = 0;
    int streak = 0;
    int due = 0; // items due for review
};

struct ReminderRequest {
    QString id;
    QDateTime at;
    QString title;
    QString body;

    bool operator==(const ReminderRequest &) const = default;
};

namespace reminders {

inline constexpr const char *kLater = "remind-later";
inline constexpr int kLaterSeconds = 3600;
inline constexpr int kDays = 7;

// "remind-0" to "remind-6", then "remind-later".
const QStringList &ids();

QString title();
QString body(int goalMinutes, const ReminderFacts &facts);

// The first existing moment of `day` at `hour`:`minute` in `zone`: a wall-clock time that a
// daylight-saving change skips gives the first moment after the gap; one that occurs twice gives
// its first occurrence.
QDateTime wallClock(QDate day, int hour, int minute, const QTimeZone &zone);

// The daily requests from `now` (whose time zone counts), earliest first; days are calendar days.
// Empty when reminders are off.
std::vector<ReminderRequest> plan(const ReminderPrefs &prefs, const ReminderFacts &facts,
                                  const QDateTime &now);

// "remind-later", an hour from `now`.
ReminderRequest later(const ReminderPrefs &prefs, const ReminderFacts &facts, const QDateTime &now);

} // namespace reminders
} // namespace kqprogress

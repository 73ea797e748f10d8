/*
 * Turns the reminder preferences and study facts into dated requests, without timers or state.
 * `plan` builds the heading and text once, asks `wallClock` for the moment on each day, and drops
 * moments that are past or not needed. `later` reuses the same texts for a single request. The
 * caller passes `now`, so the result depends on the arguments and the current language.
 */
#include "KQProgress/ReminderPlan.h"

#include "Localization/Localization.h"
#include "Localization/QtText.h"

#include <algorithm>
#include <optional>

namespace kqprogress::reminders {

namespace {

} // namespace

// The place in the list is the day's offset from today, which `plan` relies on when it takes
// `ids()[i]`; "remind-later" must therefore stay last.
const QStringList &ids() {
    static const QStringList list = [] {
        QStringList out;
        for (int i = 0; i < kDays; ++i)
            out << QStringLiteral("remind-%1").arg(i);
        out << QString::fromLatin1(kLater);
        return out;
    }();
    return list;
}

QString title() {
    return QString::fromStdString(l10n::tr("Đến giờ gõ tiếng Anh"));
}

QString body(int goalMinutes, const ReminderFacts &facts) {
    QString out = facts.streak >= 1 ? l10n::qtr("Giữ chuỗi %lld ngày: %lld phút hôm nay.",
                                                {facts.streak, goalMinutes})
                                    : l10n::qtr("%lld phút gõ mỗi ngày là đủ.", {goalMinutes});
    if (facts.due > 0)
        out += l10n::qtr(" Có %lld cụm cần ôn.", {facts.due});
    return out;
}

QDateTime wallClock(QDate day, int hour, int minute, const QTimeZone &zone) {
    if (!day.isValid() || !zone.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return {};
    // The wall-clock time read as if it were UTC; each offset the zone uses around it gives one
    // candidate moment, which counts when the zone really has that offset then.
    const qint64 wall = QDateTime(day, QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch();
    constexpr qint64 halfDay = 12 * 3600;
    const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wall - halfDay));
    const int after = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wall + halfDay));
    std::optional<qint64> first;
    // Where a clock goes back from +2 to +1, 02:30 occurs twice: both candidates, 00:30 and 01:30
    // UTC, hold, and the smaller is the first occurrence.
    for (const int offset : {before, after}) {
        const qint64 at = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at)) == offset)
            first = first ? std::min(*first, at) : at;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, zone);
    // Skipped when the clock jumps forward (the later offset is the larger): the moment it jumps.
    const QTimeZone::OffsetData jump =
        zone.nextTransition(QDateTime::fromSecsSinceEpoch(wall - std::max(before, after) - 1));
    if (!jump.atUtc.isValid())
        return {};
    return jump.atUtc.toTimeZone(zone);
}

std::vector<ReminderRequest> plan(const ReminderPrefs &prefs, const ReminderFacts &facts,
                                  const QDateTime &now) {
    std::vector<ReminderRequest> out;
    if (!prefs.remind)
        return out;
    const QTimeZone zone = now.timeZone();
    const QDate today = now.toTimeZone(zone).date();
    const QString heading = title();
    const QString said = body(prefs.goalMinutes, facts);
    for (int i = 0; i < kDays; ++i) {
        const QDateTime at = wallClock(today.addDays(i), prefs.hour, prefs.minute, zone);
        // A skipped day leaves a gap in the ids: planned at 21:00 for 20:00, the list starts with
        // "remind-1".
        if (!at.isValid() || at <= now)
            continue;
        if (i == 0 && facts.todayMinutes >= double(prefs.goalMinutes))
            continue; // today's goal is met
        out.push_back({ids()[i], at, heading, said});
    }
    return out;
}

ReminderRequest later(const ReminderPrefs &prefs, const ReminderFacts &facts,
                      const QDateTime &now) {
    // Counted in elapsed seconds, so a clock change within the hour does not move it.
    return {QString::fromLatin1(kLater), now.addSecs(kLaterSeconds), title(),
            body(prefs.goalMinutes, facts)};
}

} // namespace kqprogress::reminders

/*
 * Matches the whole text against one pattern, lets QDate and QTime check the ranges, then shifts
 * the local time to UTC and cuts the fraction off.
 */
#include "HQXAuthKit/PasskeyTime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace hqxauthkit {

std::optional<std::int64_t> passkeyTimeSeconds(const QString &text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)(Z|([+-])(\d{2}):(\d{2}))$)"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern checks digits alone; month 13 or second 60 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(8) != QLatin1String("Z")) {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        offset = (number(10) * 60 + number(11)) * 60;
        if (m.captured(9) == QLatin1String("-"))
            offset = -offset;
    }
    // A zone ahead of UTC is subtracted: 07:00:00 at +07:00 less 25200 seconds is midnight UTC.
    std::int64_t seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - std::int64_t(offset);
    // Before 1970 a fraction moves the instant toward zero.
    const bool hasFraction = m.capturedView(7).count(QLatin1Char('0')) != m.capturedLength(7);
    // "1969-12-31T23:59:59.5Z" counts as -1 without its fraction; truncated toward zero it is 0. A
    // fraction of zeros alone changes nothing.
    if (seconds < 0 && hasFraction)
        seconds += 1;
    return seconds;
}

} // namespace hqxauthkit

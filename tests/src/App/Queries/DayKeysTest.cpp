/*
 * Checks the text keys that name a learner's calendar days. A moment becomes a "YYYY-MM-DD" key in
 * the process's local zone, and other keys are reached from there by stepping whole calendar days,
 * not 24-hour spans. The tests that turn moments into keys run in New York time, set and restored
 * by the fixture, because its clock changes give days of 23 and 25 hours. Stepping back from a key
 * needs no zone, so that test uses no fixture.
 */
#include "App/Queries/DayKeys.h"

#include "QueryFixture.h"

#include <chrono>
#include <thread>

namespace {

using namespace appqueries;
using queries_test::localAt;

class DayKeysTest : public queries_test::NewYorkZone {};

TEST_F(DayKeysTest, KeyIsTheLocalCalendarDay) {
    struct Case {
        const char *name;
        masteryv2::Date at;
        const char *key;
    };
    const Case cases[] = {
        {"23:59 local", localAt(2025, 3, 4, 23, 59), "2025-03-04"},
        {"00:01 local the next day", localAt(2025, 3, 5, 0, 1), "2025-03-05"},
        // 02:30 UTC on 5 March is still the evening of the 4th in New York.
        {"after midnight UTC", masteryv2::Date::fromUnixSeconds(1741141800), "2025-03-04"},
        {"spring-forward day", localAt(2024, 3, 10, 23, 30), "2024-03-10"},
        {"fall-back day", localAt(2024, 11, 3, 23, 30), "2024-11-03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localDayKey(c.at), c.key);
    }
}

TEST_F(DayKeysTest, KeyFollowsTheZoneInForceAtTheCall) {
    // In New York, five hours behind UTC, this is 21:30 on the 4th; in Ho Chi Minh City, seven
    // hours ahead, it is 09:30 on the 5th.
    const auto at = masteryv2::Date::fromUnixSeconds(1741141800); // 2025-03-05 02:30 UTC
    EXPECT_EQ(localDayKey(at), "2025-03-04");
    setenv("TZ", "Asia/Ho_Chi_Minh", 1);
    // Makes the C library take up the new TZ at once, so the very next key must follow it.
    tzset();
    EXPECT_EQ(localDayKey(at), "2025-03-05");
}

// The system's zone changing under a running program (TZ set without tzset here): keys follow
// within a second or so.
TEST_F(DayKeysTest, KeyFollowsAChangedZoneSoon) {
    const auto at = masteryv2::Date::fromUnixSeconds(1741141800); // 2025-03-05 02:30 UTC
    EXPECT_EQ(localDayKey(at), "2025-03-04");
    setenv("TZ", "Asia/Ho_Chi_Minh", 1);
    // Bounds the wait, so a key that never changes fails the check below instead of hanging the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (localDayKey(at) != "2025-03-05" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(localDayKey(at), "2025-03-05");
}

TEST(PreviousDayKey, StepsOneCalendarDay) {
    struct Case {
        const char *name;
        const char *key;
        const char *before;
    };
    // Text that is no real date, such as 30 February, gives an empty key and not a neighbouring
    // day.
    const Case cases[] = {
        {"within a month", "2025-03-05", "2025-03-04"},
        {"first of a month", "2025-03-01", "2025-02-28"},
        {"leap year", "2024-03-01", "2024-02-29"},
        {"new year", "2025-01-01", "2024-12-31"},
        {"thirty-day month", "2025-05-01", "2025-04-30"},
        {"not a date", "yesterday", ""},
        {"impossible date", "2025-02-30", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previousDayKey(c.key), c.before);
    }
}

TEST_F(DayKeysTest, RecentDaysAcrossDaylightSavingChanges) {
    struct Case {
        const char *name;
        masteryv2::Date now;
        std::vector<std::string> keys;
    };
    // 24 hours before 00:30 on 11 March is 23:30 on the 9th, which would skip the 10th; 24 hours
    // before 23:30 on 3 November is 00:30 the same day, which would repeat it.
    const Case cases[] = {
        {"23-hour day", localAt(2024, 3, 11, 0, 30), {"2024-03-09", "2024-03-10", "2024-03-11"}},
        {"25-hour day", localAt(2024, 11, 3, 23, 30), {"2024-11-01", "2024-11-02", "2024-11-03"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recentDayKeys(c.now, 3), c.keys);
    }
    EXPECT_TRUE(recentDayKeys(localAt(2024, 3, 11, 0, 30), 0).empty());
}

} // namespace

/*
 * Checks that the reminders follow the saved preferences and the learner's attempts. Scheduling
 * with reminders off must leave nothing pending; once the preferences and a finished attempt are
 * stored, scheduling again fills the service.
 */
#include "CoordinatorFixture.h"

#include "KQProgress/ReminderPlan.h"

namespace coordinatortest {
namespace {

using Reminders = CoordinatorFixture;

TEST_F(Reminders, ScheduleReadsThePreferencesAndTheCoordinatorsFacts) {
    auto app = make();
    // Reminders off: nothing is planned.
    app->reminders().schedule(app->save());
    EXPECT_TRUE(app->reminderService().pending().empty());

    app->update([](apptypes::SaveData &s) {
        s.prefs.remind = true;
        s.prefs.remindHour = 23;
        s.prefs.remindMinute = 59;
        s.prefs.goalMinutes = 15;
    });
    app->add(apptypes::Attempt{.id = "1",
                               .unit = "U03-v-u1",
                               .skill = apptypes::Skill::vocab,
                               .wpm = 30,
                               .acc = 90,
                               .seconds = 300,
                               .at = masteryv2::Date::fromUnixMs(now),
                               .done = true});
    app->reminders().schedule(app->save());
    const auto &pending = app->reminderService().pending();
    ASSERT_GE(pending.size(), 6u);
    EXPECT_EQ(pending.back().id, "remind-6");
    EXPECT_EQ(pending.back().title, "Đến giờ gõ tiếng Anh");
    // The single attempt, dated now, gives the streak of 1 day, and goalMinutes gives the 15
    // minutes in the text.
    EXPECT_TRUE(pending.back().body.startsWith("Giữ chuỗi 1 ngày: 15 phút hôm nay."))
        << pending.back().body.toStdString();
    for (const auto &r : pending)
        EXPECT_EQ(r.at.toLocalTime().time(), QTime(23, 59)) << r.id.toStdString();

    // Removal goes by the plan's own list of ids, so a reminder scheduled under an id outside it
    // would still be pending below.
    app->reminderService().remove(kqprogress::reminders::ids());
    EXPECT_TRUE(app->reminderService().pending().empty());
}

} // namespace
} // namespace coordinatortest

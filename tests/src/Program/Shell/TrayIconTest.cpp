/*
 * Checks the texts and enabled items of the tray menu's model, computed from the coordinator's
 * state.
 */
#include "Program/Shell/TrayIcon.h"
#include "ShellFixture.h"

namespace {

struct TrayTest : shelltest::ShellFixture {};

TEST_F(TrayTest, MenuOfANewLearner) {
    // The goal is the 20 in "0/20"; the streak and the minutes studied start at 0.
    app->update([](apptypes::SaveData &s) { s.prefs.goalMinutes = 20; });
    const auto m = shell::TrayMenuModel::of(*app);
    EXPECT_EQ(m.status, QStringLiteral("Chuỗi 0 ngày · hôm nay 0/20 phút"));
    EXPECT_EQ(m.review, QStringLiteral("Chưa có cụm cần ôn"));
    EXPECT_FALSE(m.reviewEnabled);
    EXPECT_TRUE(m.studyEnabled);
    ASSERT_TRUE(m.next.has_value());
    EXPECT_TRUE(m.next->startsWith(QStringLiteral("Học tiếp: ")));
}

TEST_F(TrayTest, StudyItemsWaitWhileARoundIsPending) {
    appservices::Pending p;
    // One of four is done, so the round is still open.
    p.done = 1;
    p.total = 4;
    app->setPending(p);
    EXPECT_FALSE(shell::TrayMenuModel::of(*app).studyEnabled);
}

} // namespace

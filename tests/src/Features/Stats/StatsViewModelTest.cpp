/*
 * Checks the statistics view model as plain data, without any widgets: a StatsInputs goes into
 * buildStatsViewModel, and the finished texts, numbers and flags are compared. Most tests start
 * from fresh(), which fixes the current day, and change only the inputs they are about. The
 * helpers dueReviewConfig, hardestDetail and calendarOpacity are also called directly. Expected
 * texts are Vietnamese, and the language is global state, so the one test that switches to English
 * has to switch back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Features/Stats/StatsViewModel.h"
#include "Localization/Localization.h"

namespace {

using namespace features::stats;
using apptypes::DayStat;
using apptypes::StatRow;

// The weekday matters: the English test expects the week's last label to be Wednesday's, and the
// seven day span runs from 2025-06-05 to this day.
constexpr const char *kToday = "2025-06-11"; // a Wednesday

// One row per skill in allCases order, with 0 of 4 done and no attempts, which the table prints as
// "0/4" and "0".
std::vector<StatRow> sevenEmptyRows() {
    std::vector<StatRow> rows;
    for (Skill::Value s : Skill::allCases)
        rows.push_back({std::string(Skill(s).rawValue()), Skill(s).title(), 0, 4, 0, 0, 0});
    return rows;
}

StatsInputs fresh() {
    StatsInputs in;
    in.todayKey = kToday;
    in.rows = sevenEmptyRows();
    return in;
}

TEST(StatsViewModel, NoHistoryShowsZerosDashesAndThePlaceholder) {
    StatsInputs in = fresh();
    // A range of 0 still gives a span of seven days.
    in.range = 0;
    const StatsViewModel vm = buildStatsViewModel(in);
    EXPECT_EQ(vm.dayCount, 7);
    EXPECT_EQ(vm.chart.size(), 7u);
    EXPECT_EQ(vm.tiles[0], (StatTile{"Phút học", "0"}));
    EXPECT_EQ(vm.tiles[1], (StatTile{"Ngày có học", "0/7"}));
    // With no studied day there is nothing to average, so the tile shows a dash and not a zero
    // speed.
    EXPECT_EQ(vm.tiles[2], (StatTile{"Tốc độ TB", "\u2013"}));
    EXPECT_EQ(vm.tiles[3], (StatTile{"Lượt học", "0"}));
    EXPECT_FALSE(vm.showCharts);
    EXPECT_EQ(vm.table.title, "Theo kỹ năng");
    ASSERT_EQ(vm.table.rows.size(), 7u);
    for (const auto &row : vm.table.rows) {
        EXPECT_EQ(row[1], "0/4");
        EXPECT_EQ(row[2], "0");
        EXPECT_EQ(row[3], "\u2013");
        EXPECT_EQ(row[4], "\u2013");
    }
    EXPECT_EQ(vm.table.headers[0], "Kỹ năng");
    EXPECT_TRUE(vm.hardest.empty());
    EXPECT_EQ(vm.review, ReviewButtons{});
    // No memory records: three empty rings over a denominator of 1.
    for (const Ring &ring : vm.health.rings) {
        EXPECT_EQ(ring.count, 0);
        EXPECT_EQ(ring.denominator, 1);
    }
    EXPECT_FALSE(vm.health.confusionLine);
    EXPECT_FALSE(vm.week.flameLit);
    EXPECT_EQ(vm.week.streakText, "0 ngày liên tiếp");
}

// Three days of 0.4 minutes add up to 1.2 and show as 1; rounding each day first would show 0. The
// speed is divided by the 3 studied days, not by the 7 days of the span, which would give 17.
TEST(StatsViewModel, TilesSumMinutesBeforeFormattingAndAverageStudiedDays) {
    StatsInputs in = fresh();
    in.days = {{"2025-06-09", {"2025-06-09", 0.4, 30, 90}},
               {"2025-06-10", {"2025-06-10", 0.4, 40, 80}},
               {"2025-06-11", {"2025-06-11", 0.4, 51, 71}},
               {"2025-05-01", {"2025-05-01", 9, 99, 99}}}; // outside the 7 days
    in.attempts = 12;
    const StatsViewModel vm = buildStatsViewModel(in);
    EXPECT_EQ(vm.tiles[0].value, "1");
    EXPECT_EQ(vm.tiles[1].value, "3/7");
    EXPECT_EQ(vm.tiles[2].value, "40 WPM"); // 121 / 3 truncated
    EXPECT_EQ(vm.tiles[3].value, "12");
    EXPECT_TRUE(vm.showCharts);
    EXPECT_EQ(vm.chart.back(), (ChartDay{"06/11", 0.4, 51, 71, true, true}));
    EXPECT_FALSE(vm.chart.front().studied);
}

// The only record is months before the span, so every chart day is unstudied. The single attempt
// is still enough to keep the charts visible.
TEST(StatsViewModel, AttemptsOutsideTheSpanStillShowTheCharts) {
    StatsInputs in = fresh();
    in.days = {{"2025-01-02", {"2025-01-02", 5, 30, 90}}};
    in.attempts = 1;
    const StatsViewModel vm = buildStatsViewModel(in);
    EXPECT_TRUE(vm.showCharts);
    for (const ChartDay &d : vm.chart)
        EXPECT_FALSE(d.studied);
}

// For speaking, the third tile averages the record's last value, 87, as a percentage in place of
// the speed. Review falls back to the group button that serves all skills, driven by anyDue, and
// the skill's own two buttons stay absent.
TEST(StatsViewModel, SpeakingFilterShowsPronunciationAndAllSkillsReview) {
    StatsInputs in = fresh();
    in.skill = Skill::speaking;
    in.days = {{kToday, {kToday, 3, 0, 87}}};
    in.attempts = 1;
    in.rows = {{"S1", "Speaking 1", 1, 3, 1, 20, 87}};
    in.anyDue = true;
    const StatsViewModel vm = buildStatsViewModel(in);
    EXPECT_TRUE(vm.speaking);
    EXPECT_EQ(vm.tiles[2], (StatTile{"Phát âm TB", "87%"}));
    EXPECT_EQ(vm.metricTitle, "Điểm phát âm (%)");
    EXPECT_EQ(vm.table.title, "Theo bài, đề");
    EXPECT_EQ(vm.table.headers[0], "Bài, đề");
    EXPECT_EQ(vm.table.headers[3], "Từ/phút TB");
    EXPECT_EQ(vm.table.headers[4], "Phát âm TB");
    EXPECT_EQ(vm.table.rows[0],
              (std::array<std::string, 5>{"Speaking 1", "1/3", "1", "20", "87%"}));
    EXPECT_EQ(vm.review.group, "Ôn tập theo nhóm…");
    EXPECT_FALSE(vm.review.due);
    EXPECT_FALSE(vm.review.flexible);
}

// The due button counts the first summary value but stops at 20, so 45 due phrases offer a review
// of 20. The flexible button needs existing records, not due ones: it is there for 0, 2, 1, 5 and
// gone when all four are zero.
TEST(StatsViewModel, ReviewButtonsOfASkill) {
    struct Case {
        const char *name;
        appqueries::ReviewSummary summary;
        std::optional<std::string> due;
        bool flexible;
    };
    const Case cases[] = {
        {"three due", {3, 1, 0, 9}, "Ôn 3 cụm Từ vựng", true},
        {"45 due", {45, 0, 0, 60}, "Ôn 20 cụm Từ vựng", true},
        {"records, none due", {0, 2, 1, 5}, std::nullopt, true},
        {"no records", {0, 0, 0, 0}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatsInputs in = fresh();
        in.skill = Skill::vocab;
        in.rows = {};
        in.summary = c.summary;
        const StatsViewModel vm = buildStatsViewModel(in);
        EXPECT_EQ(vm.review.due, c.due);
        EXPECT_EQ(vm.review.flexible.has_value(), c.flexible);
        if (c.flexible) {
            EXPECT_EQ(*vm.review.flexible, "Ôn linh hoạt Từ vựng…");
        }
        EXPECT_FALSE(vm.review.group);
        EXPECT_EQ(vm.table.emptyText, "Chưa học bài nào của kỹ năng này.");
    }
    // All skills without anything due: no button.
    EXPECT_EQ(buildStatsViewModel(fresh()).review, ReviewButtons{});
}

// A true second argument discards the given 2 and stores -1; false keeps it. The limit of 20
// matches the cap on the button text. Speaking has no due review of its own and is turned into
// vocab.
TEST(StatsViewModel, DueReviewConfig) {
    EXPECT_EQ(dueReviewConfig(Skill::grammar, true, 2),
              (apptypes::ReviewConfig{Skill::grammar, apptypes::ReviewFocus::due, 20, -1}));
    EXPECT_EQ(dueReviewConfig(Skill::grammar, false, 2),
              (apptypes::ReviewConfig{Skill::grammar, apptypes::ReviewFocus::due, 20, 2}));
    EXPECT_EQ(dueReviewConfig(Skill::speaking, false, 4).skill, Skill::vocab);
}

// Percentages are truncated, so 0.567 gives 56 and 0.729 gives 72. Without fluency the short form
// is used and the target hint is ignored. Stage 0 is shown as 1, so the text never reads 0/5.
TEST(HardestDetail, TwoFormsAndTheMappedHint) {
    kqtyping::Stat plain;
    plain.d = 0.567;
    plain.n = 4;
    kqtyping::Stat full = plain;
    full.fluency = 0.729;
    struct Case {
        const char *name;
        kqtyping::Stat stat;
        std::optional<std::int64_t> targetHint;
        int stage;
        const char *line;
    };
    const Case cases[] = {
        {"no fluency", plain, 5, 2, "khó 56% · gặp 4 lần · mức thuộc 2/5"},
        {"no target hint, unseen as 1", full, std::nullopt, 0,
         "khó 56% · gặp 4 lần · mức thuộc 1/5"},
        {"target 5 is level 3", full, 5, 3, "khó 56% · trôi 72% · lần sau Hiện chữ · thuộc 3/5"},
        {"target 3 is level 2", full, 3, 3, "khó 56% · trôi 72% · lần sau Chữ đầu · thuộc 3/5"},
        {"target 2 is level 1", full, 2, 4, "khó 56% · trôi 72% · lần sau Số chữ · thuộc 4/5"},
        {"target 1 is no hint", full, 1, 5, "khó 56% · trôi 72% · lần sau Không gợi ý · thuộc 5/5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, since the table's records are const and the hint differs per case.
        kqtyping::Stat stat = c.stat;
        stat.targetHint = c.targetHint;
        EXPECT_EQ(hardestDetail(stat, c.stage), c.line);
    }
}

// The week ends today and does not follow the calendar week; the labels run from T2 to CN only
// because this day is a Sunday. The streak comes from the input, so the flame is lit although
// today has no record.
TEST(WeekCard, SevenDaysEndingTodayWithStreakAndGoal) {
    StatsInputs in = fresh();
    in.todayKey = "2025-06-08"; // a Sunday
    in.streak = 1;
    in.goalMinutes = 15;
    in.allDays = {{"2025-06-07", {"2025-06-07", 5, 30, 90}},
                  {"2025-06-06", {"2025-06-06", 0, 0, 100}}}; // rounds of 0 seconds
    const WeekCardModel w = buildStatsViewModel(in).week;
    EXPECT_TRUE(w.flameLit);
    EXPECT_EQ(w.streakText, "1 ngày liên tiếp");
    EXPECT_EQ(w.goalText, "Mục tiêu 15 phút/ngày");
    ASSERT_EQ(w.cells.size(), 7u);
    std::vector<std::string> labels;
    for (const WeekCell &c : w.cells)
        labels.push_back(c.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"T2", "T3", "T4", "T5", "T6", "T7", "CN"}));
    EXPECT_TRUE(w.cells[6].today);
    EXPECT_FALSE(w.cells[6].studied);
    EXPECT_TRUE(w.cells[5].studied);
    // 2025-06-06 has a record, but its 0 minutes do not count as study.
    EXPECT_FALSE(w.cells[4].studied);
    EXPECT_EQ(w.cells[5].accessibleText, "2025-06-07: có học");
    EXPECT_EQ(w.cells[6].accessibleText, "2025-06-08: chưa học");
}

TEST(HealthCard, RingsBaseSpeedAndConfusions) {
    StatsInputs in = fresh();
    in.health = {3, 5, 2, 10};
    in.confusions = {{"a→s", 7}, {"e→r", 3}};
    struct Case {
        double cpm;
        const char *text;
    };
    for (const Case &c : {Case{182, "Tốc độ nền 36 WPM"}, Case{187.5, "Tốc độ nền 38 WPM"}}) {
        in.baselineCpm = c.cpm;
        const HealthCardModel h = buildStatsViewModel(in).health;
        EXPECT_EQ(h.baseSpeedText, c.text);
        // Rings run in the reverse order of the first three health values: 3, 5, 2 appear as 2, 5,
        // 3. The fourth value, 10, is the denominator.
        EXPECT_EQ(h.rings[0], (Ring{"Cần củng cố", 2, 10, Ring::Tone::warning, "Cần củng cố: 2"}));
        EXPECT_EQ(h.rings[1].count, 5);
        EXPECT_EQ(h.rings[2].count, 3);
        EXPECT_EQ(h.confusionLine, "Lỗi phím hay nhầm: a→s (7) · e→r (3)");
    }
}

// Twelve weeks, each starting on Monday, with today in the last one. As today is itself a Monday,
// only cell 0 of that week is not in the future. Week 9 runs from 2025-05-26 to 2025-06-01, which
// puts Friday 05-30 at index 4 and Sunday 06-01 at index 6.
TEST(Calendar, CellsFilledByMinutesAndClearAfterToday) {
    StatsInputs in = fresh();
    in.todayKey = "2025-06-09"; // a Monday
    in.allDays = {{"2025-06-09", {"2025-06-09", 3, 0, 0}},
                  {"2025-06-01", {"2025-06-01", 14, 0, 0}},
                  {"2025-05-30", {"2025-05-30", 0, 0, 0}}};
    const CalendarModel c = buildStatsViewModel(in).calendar;
    ASSERT_EQ(c.weeks.size(), 12u);
    const auto &last = c.weeks.back();
    EXPECT_FALSE(last[0].future);
    EXPECT_DOUBLE_EQ(last[0].opacity, 0.45);
    EXPECT_EQ(last[0].tooltip, "2025-06-09: 3 phút");
    for (std::size_t d = 1; d < 7; ++d)
        EXPECT_TRUE(last[d].future);
    EXPECT_DOUBLE_EQ(c.weeks[9][6].opacity, 1.0); // 2025-06-01
    EXPECT_DOUBLE_EQ(c.weeks[9][4].opacity, 0.0); // 2025-05-30, 0 minutes
    // NaN compares false with every number, so it needs a defined result: a clear cell.
    EXPECT_EQ(calendarOpacity(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(StatsViewModel, EnglishTexts) {
    l10n::setLanguage("en");
    StatsInputs in = fresh();
    in.skill = Skill::vocab;
    in.summary = appqueries::ReviewSummary{3, 0, 0, 4};
    const StatsViewModel vm = buildStatsViewModel(in);
    // Switched back before the checks so later tests see Vietnamese. The checks still find English
    // because the texts were fixed when the model was built.
    l10n::setLanguage("vi");
    EXPECT_EQ(vm.tiles[0].title, "Minutes");
    EXPECT_EQ(vm.week.cells.back().label, "We");
    EXPECT_EQ(vm.review.due, "Review 3 Vocabulary phrases");
}

} // namespace

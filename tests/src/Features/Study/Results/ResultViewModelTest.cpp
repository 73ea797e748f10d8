// The result screen's view model over plain inputs: figure cards, mastery changes and the quick
// fix, the summary column, the outcome lines and the action row.
#include "Features/Study/Results/ResultViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using apptypes::Attempt;
using apptypes::Recall;
using masteryv2::RoundMasteryChange;
using namespace studyresults;

// The default of 125 seconds reads as 2 minutes 5 seconds. Attempts are marked done, and tests
// pass the id because it, not the speed, tells the last attempt from the best one.
Attempt attempt(const std::string &id, int wpm, int acc = 90, int seconds = 125) {
    Attempt a;
    a.id = id;
    a.unit = "U03-v-u1";
    a.wpm = wpm;
    a.acc = acc;
    a.seconds = seconds;
    a.done = true;
    return a;
}

// Title, reason and next text are derived from the ref, so each row stays distinguishable; the
// levels before and after the round are what the tests vary.
RoundMasteryChange change(const std::string &ref, int from, int to) {
    return {ref, "title " + ref, from, to, "reason " + ref, "next " + ref};
}

// The shared starting point is a vocabulary unit with one finished attempt, "b" at 30 WPM, and no
// previous or best attempt, series or changes set. Each test adds just the inputs it examines, so
// a changed default in ResultInputs can alter what several tests mean.
ResultInputs unitRound() {
    ResultInputs in;
    in.unitID = "U03-v-u1";
    in.unitTitle = "Greetings";
    in.last = attempt("b", 30);
    return in;
}

// Keeps the row's order, so comparing the result checks the position of each button as well as its
// wording.
std::vector<std::string> titles(const std::vector<ActionButton> &row) {
    std::vector<std::string> out;
    for (const ActionButton &b : row)
        out.push_back(b.title);
    return out;
}

TEST(ResultKpis, SpeedSubTextComparesWithThePreviousAttemptOnly) {
    struct Case {
        const char *name;
        std::optional<int> previous;
        std::optional<std::string> sub;
    };
    // The last attempt is fixed at 30 WPM, so a previous 25 gives +5 and a previous 33 gives -3.
    // An equal speed still gets a text, with an explicit plus sign: +0. Only a missing previous
    // attempt leaves the sub text out.
    for (const Case &c :
         {Case{"equal", 30, "+0 so với lần trước"}, Case{"faster", 25, "+5 so với lần trước"},
          Case{"slower", 33, "-3 so với lần trước"},
          Case{"first attempt", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ResultInputs in = unitRound();
        if (c.previous)
            in.previous = attempt("a", *c.previous);
        const auto kpis = kpiCards(in);
        EXPECT_EQ(kpis[0].title, "Tốc độ");
        EXPECT_EQ(kpis[0].value, "30 WPM");
        EXPECT_EQ(kpis[0].sub, c.sub);
        // The speed card is not marked positive even in the faster case, unlike the growth card,
        // which is when no phrase drops a level.
        EXPECT_FALSE(kpis[0].positive);
    }
}

// A speed of 0 was not measured (1.8 s of typing or less): it shows as not measured and is
// compared with nothing, either way; a round under a second says so of its time. No result at
// all keeps its zero figures.
TEST(ResultKpis, AnUnmeasuredSpeedIsNotAFigureNorComparedWith) {
    struct Case {
        const char *name;
        Skill skill;
        int wpm, seconds;
        std::optional<int> previous;
        const char *speed;
        std::optional<std::string> sub;
        const char *time;
    };
    // The first three cases have a last speed of 0 and a real previous one, the fourth the
    // reverse; either way the comparison is dropped. The last case has both speeds and shows that
    // the sub text comes back, 30 - 25 = +5. Time is judged apart from speed: 0 seconds has its
    // own wording, while 1 second is written out as usual although the speed is unmeasured.
    for (const Case &c : {
             Case{"under a second", Skill::vocab, 0, 0, 147, "—", std::nullopt, "Dưới 1 giây"},
             Case{"one second", Skill::vocab, 0, 1, 30, "—", std::nullopt, "0 phút 1 giây"},
             Case{"speaking", Skill::speaking, 0, 0, 40, "—", std::nullopt, "Dưới 1 giây"},
             Case{"after an unmeasured one", Skill::vocab, 30, 12, 0, "30 WPM", std::nullopt,
                  "0 phút 12 giây"},
             Case{"both measured", Skill::vocab, 30, 12, 25, "30 WPM", "+5 so với lần trước",
                  "0 phút 12 giây"},
         }) {
        SCOPED_TRACE(c.name);
        ResultInputs in = unitRound();
        in.skill = c.skill;
        in.last = attempt("b", c.wpm, 90, c.seconds);
        if (c.previous)
            in.previous = attempt("a", *c.previous);
        // Two speeds are the least that produce a chart, and the last check of the loop reads
        // through the chart without testing that it exists. The chart's previous value depends on
        // the earlier attempt alone, so it is present in the first case, with 147, although the
        // last speed is 0.
        in.series = {31, 28};
        const auto kpis = kpiCards(in);
        EXPECT_EQ(kpis[0].value, c.speed);
        EXPECT_EQ(kpis[0].sub, c.sub);
        EXPECT_EQ(kpis[2].value, c.time);
        // The chart draws no "last time" line at 0 either.
        EXPECT_EQ(summaryColumn(in).chart->previous.has_value(), c.previous && *c.previous > 0);
    }
}

TEST(ResultKpis, ValuesTimeAndSpeakingTitles) {
    ResultInputs in = unitRound();
    // 125 seconds split into 125 / 60 = 2 minutes and 125 % 60 = 5 seconds.
    in.last = attempt("b", 41, 87, 125);
    auto kpis = kpiCards(in);
    EXPECT_EQ(kpis[1].title, "Chính xác");
    EXPECT_EQ(kpis[1].value, "87%");
    EXPECT_EQ(kpis[2].title, "Thời gian");
    EXPECT_EQ(kpis[2].value, "2 phút 5 giây");

    in.skill = Skill::speaking;
    kpis = kpiCards(in);
    EXPECT_EQ(kpis[0].title, "Tốc độ nói");
    EXPECT_EQ(kpis[0].value, "41 từ/phút");
    EXPECT_EQ(kpis[1].title, "Phát âm");

    // No last result: every number is 0.
    in.last.reset();
    // The skill is still speaking, so the zero speed keeps the words-per-minute unit of that
    // skill. An absent result reads as 0 minutes 0 seconds, whereas a real attempt of 0 seconds
    // reads as under a second.
    kpis = kpiCards(in);
    EXPECT_EQ(kpis[0].value, "0 từ/phút");
    EXPECT_EQ(kpis[1].value, "0%");
    EXPECT_EQ(kpis[2].value, "0 phút 0 giây");
}

TEST(ResultKpis, NewRecordNeedsTheBestAttemptAndTwoCompletedOnes) {
    struct Case {
        const char *name;
        std::optional<std::string> bestID;
        int done;
        bool record;
    };
    // The last attempt is "b", so the record text needs the best attempt to carry that same id and
    // at least two measured attempts. The best one is given 50 WPM against the last one's 30,
    // which shows that the ids are matched and not the speeds. In the third case three attempts
    // are not enough, because the best is "a".
    for (const Case &c : {Case{"best of two", "b", 2, true}, Case{"single attempt", "b", 1, false},
                          Case{"an older best", "a", 3, false}}) {
        SCOPED_TRACE(c.name);
        ResultInputs in = unitRound();
        if (c.bestID)
            in.best = attempt(*c.bestID, 50);
        in.measuredAttemptsOfUnit = c.done;
        const auto kpis = kpiCards(in);
        EXPECT_EQ(kpis[1].sub, c.record ? std::optional<std::string>("Kỷ lục mới") : std::nullopt);
    }
}

TEST(ResultKpis, GrowthCountsLevelsUpAndDown) {
    ResultInputs in = unitRound();
    // Rises are counted by phrase: 1 to 2 and 0 to 1 make two, and 2 to 2 counts neither as a rise
    // nor as a drop.
    in.changes = {change("a", 1, 2), change("b", 2, 2), change("c", 0, 1)};
    auto growth = kpiCards(in)[3];
    EXPECT_EQ(growth.title, "Cây lớn lên");
    EXPECT_EQ(growth.value, "2 cụm lên mức");
    EXPECT_EQ(growth.sub, "Không có cụm xuống mức");
    EXPECT_TRUE(growth.positive);

    // A fall from 3 to 1 spans two levels but is one phrase, so the text says 1.
    in.changes.push_back(change("d", 3, 1));
    growth = kpiCards(in)[3];
    EXPECT_EQ(growth.sub, "1 cụm xuống mức");
}

TEST(ResultChanges, RowsLevelTextsToneAndSelection) {
    ResultInputs in = unitRound();
    EXPECT_FALSE(changesCard(in)); // nothing changed: no card

    // One change of each kind: a rise, a kept level and a fall. They give the positive, plain and
    // warning tones in that order, and the level text names both levels only when they differ.
    in.changes = {change("a", 1, 2), change("b", 3, 3), change("c", 4, 2)};
    auto card = changesCard(in);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->header, "Mức thuộc từng cụm sau lượt này");
    EXPECT_EQ(card->hint, "Bấm 1 cụm rồi Alt+1–5 để sửa");
    ASSERT_EQ(card->rows.size(), 3u);
    EXPECT_EQ(card->rows[0].levelText, "Mức 1 → 2");
    EXPECT_EQ(card->rows[0].levelTone, Tone::positive);
    EXPECT_EQ(card->rows[1].levelText, "Giữ mức 3");
    EXPECT_EQ(card->rows[1].levelTone, Tone::text);
    EXPECT_EQ(card->rows[2].levelText, "Mức 4 → 2");
    EXPECT_EQ(card->rows[2].levelTone, Tone::warning);
    // The row's level is the one after the round, here 2 and not the earlier 4.
    EXPECT_EQ(card->rows[2].level, 2);
    // With nothing clicked the first row is the selected one.
    EXPECT_TRUE(card->rows[0].selected);
    EXPECT_FALSE(card->rows[1].selected);
    ASSERT_TRUE(card->quickFixLabel);
    EXPECT_EQ(card->quickFixButtons,
              (std::vector<std::string>{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5"}));

    // Selection goes by ref, not by row index, and an explicit choice replaces the default of the
    // first row.
    in.selectedRef = "c";
    in.showMasteryReason = false;
    card = changesCard(in);
    EXPECT_FALSE(card->rows[0].selected);
    EXPECT_TRUE(card->rows[2].selected);
    EXPECT_FALSE(card->showReason);

    // The quick fix off: same header, no quick-fix row.
    in.allowManualMastery = false;
    card = changesCard(in);
    EXPECT_EQ(card->hint, "Bấm 1 cụm rồi Alt+1–5 để sửa");
    EXPECT_FALSE(card->quickFixLabel);
    EXPECT_TRUE(card->quickFixButtons.empty());
}

TEST(ResultQuickFix, AltWithADigitOneToFiveSetsTheSelectedOrFirstItem) {
    // "a" comes first, so it is the target when nothing is selected. A successful fix is returned
    // as the ref and the new level; the levels already in the changes play no part in the expected
    // results.
    const std::vector<RoundMasteryChange> changes{change("a", 1, 2), change("b", 2, 3)};
    using Fix = std::optional<std::pair<std::string, int>>;
    struct Case {
        const char *name;
        bool alt;
        std::optional<int> digit;
        bool allow;
        std::optional<std::string> selected;
        bool empty;
        Fix expected;
    };
    // Each refusal case alters one condition of an accepted call: the digit out of range on either
    // side, no digit, no Alt, the setting off, or an empty list. The empty list matters because
    // there is then no first item to fall back on.
    const Case cases[] = {
        {"Alt+3, nothing selected", true, 3, true, std::nullopt, false, Fix{{"a", 3}}},
        {"Alt+2 on the selected row", true, 2, true, "b", false, Fix{{"b", 2}}},
        {"Alt+5", true, 5, true, std::nullopt, false, Fix{{"a", 5}}},
        {"Alt+6", true, 6, true, std::nullopt, false, std::nullopt},
        {"Alt+0", true, 0, true, std::nullopt, false, std::nullopt},
        {"Alt with a letter", true, std::nullopt, true, std::nullopt, false, std::nullopt},
        {"a digit without Alt", false, 3, true, std::nullopt, false, std::nullopt},
        {"quick fix off", true, 3, false, std::nullopt, false, std::nullopt},
        {"no changes", true, 3, true, std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quickFix(c.alt, c.digit, c.allow, c.selected,
                           c.empty ? std::vector<RoundMasteryChange>{} : changes),
                  c.expected);
    }
}

TEST(ResultSummary, ChartOnlyWithTwoSpeedsAndTheRuleOnlyWithAPreviousAttempt) {
    ResultInputs in = unitRound();
    // A single speed gives no line to draw, so the chart is absent altogether instead of being
    // empty.
    in.series = {31};
    EXPECT_FALSE(summaryColumn(in).chart);

    in.series = {31, 28, 35};
    auto column = summaryColumn(in);
    ASSERT_TRUE(column.chart);
    EXPECT_EQ(column.chart->title, "Tốc độ từng cụm qua lượt học");
    EXPECT_EQ(column.chart->series, in.series);
    EXPECT_FALSE(column.chart->previous);
    EXPECT_FALSE(column.chart->previousLabel);

    // The previous attempt's speed of 27 supplies both the rule's value and its label, so the two
    // appear together; before this line neither was set.
    in.previous = attempt("a", 27);
    column = summaryColumn(in);
    EXPECT_EQ(column.chart->previous, 27);
    EXPECT_EQ(column.chart->previousLabel, "Lần trước 27 WPM");
    EXPECT_EQ(column.chart->xLabel, "Cụm");
    EXPECT_EQ(column.chart->yLabel, "WPM");
}

TEST(ResultSummary, NextReviewLineWithAndWithoutADate) {
    ResultInputs in = unitRound();
    auto column = summaryColumn(in);
    EXPECT_EQ(column.nextReviewTitle, "Lần ôn tới");
    EXPECT_EQ(column.nextReviewLine, "0 cụm tới hạn · 0 cụm mức 1–2 cần củng cố.");

    // The two counts are independent inputs and are printed as given. The date only adds a leading
    // part: without it the line starts directly at the due count.
    in.due = 4;
    in.weak = 2;
    in.nextReview = "ngày mai";
    EXPECT_EQ(summaryColumn(in).nextReviewLine,
              "Dự kiến ngày mai · 4 cụm tới hạn · 2 cụm mức 1–2 cần củng cố.");
}

TEST(ResultOutcome, LearnedCountNewlyRetriedAndNextReview) {
    ResultInputs in = unitRound();
    Recall r;
    r.refs = {"a", "b", "c", "d"};
    r.newly = 1;
    // Level 4 counts as learned and level 3 does not, so "a" and "c" make 2 of the 4 refs.
    in.memoryLevels = {{"a", 4}, {"b", 3}, {"c", 4}}; // "d" has no record: not learned
    in.recall = r;
    in.nextReview = "3 ngày nữa";
    Outcome o = outcome(in);
    EXPECT_EQ(o.summary, "Đã thuộc 2/4 cụm của unit này.");
    EXPECT_EQ(o.newly, "Vừa thuộc thêm 1 cụm.");
    EXPECT_FALSE(o.retried);
    EXPECT_TRUE(o.groups.empty());
    EXPECT_EQ(o.nextReview, "Lần ôn tới: 3 ngày nữa");

    // The zero count now removes the newly learned line, as the zero retried count removed its
    // line above. The edited recall has to be assigned to the inputs again, since the earlier
    // assignment copied it.
    r.newly = 0;
    r.retried = 2;
    in.recall = r;
    in.nextReview.reset();
    o = outcome(in);
    EXPECT_FALSE(o.newly);
    EXPECT_EQ(o.retried, "Đã nhắc lại 2 cụm sai/khựng ở cuối vòng.");
    EXPECT_FALSE(o.nextReview);
}

TEST(ResultOutcome, LearnedCountIsOverTheUnitsItemsNotOnlyTheRoundsBatch) {
    ResultInputs in = unitRound();
    Recall r;
    r.refs = {"a", "b", "c", "d", "e"}; // a batch of five of the unit's six
    in.recall = r;
    // The refs of the unit decide both numbers of the fraction. In the second case "f" is learned
    // but was not in the round, and still counts: 2 of 6. With no unit refs the round's own five
    // serve instead, giving 1 of 5.
    const struct {
        const char *name;
        std::vector<std::string> unitRefs;
        std::map<std::string, long long> levels;
        std::string summary;
    } cases[] = {
        {"six items, none learned",
         {"a", "b", "c", "d", "e", "f"},
         {{"a", 1}},
         "Đã thuộc 0/6 cụm của unit này."},
        {"one learned outside the batch",
         {"a", "b", "c", "d", "e", "f"},
         {{"a", 4}, {"f", 4}},
         "Đã thuộc 2/6 cụm của unit này."},
        {"a review counts its round", {}, {{"a", 4}}, "Đã thuộc 1/5 cụm của unit này."},
    };
    // The inputs are shared between the cases, so each one must overwrite both the unit refs and
    // the levels.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        in.unitRefs = c.unitRefs;
        in.memoryLevels = c.levels;
        EXPECT_EQ(outcome(in).summary, c.summary);
    }
}

TEST(ResultOutcome, PhraseGroupsShowTwelveChipsAndCountTheRest) {
    ResultInputs in = unitRound();
    Recall r;
    // Fifteen phrases exceed the limit of twelve chips by three: chips 0 to 11 are shown and the
    // rest become "+3". The title still counts all 15.
    for (int i = 0; i < 15; ++i)
        r.missed.push_back("missed " + std::to_string(i));
    in.recall = r;
    Outcome o = outcome(in);
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].title, "Cần ôn (15) · sẽ nhắc lại");
    EXPECT_EQ(o.groups[0].tint, Tone::warning);
    EXPECT_EQ(o.groups[0].icon, "arrow.counterclockwise");
    ASSERT_EQ(o.groups[0].chips.size(), 12u);
    EXPECT_EQ(o.groups[0].chips.back(), "missed 11");
    EXPECT_EQ(o.groups[0].more, "+3");

    // Only phrases typed right: that group alone.
    r.missed.clear();
    // With two phrases nothing is left over, so the group carries no "more" text at all, not "+0".
    r.passed = {"hello", "good morning"};
    in.recall = r;
    o = outcome(in);
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].title, "Gõ đúng (2)");
    EXPECT_EQ(o.groups[0].tint, Tone::positive);
    EXPECT_EQ(o.groups[0].icon, "checkmark");
    EXPECT_FALSE(o.groups[0].more);
}

TEST(ResultOutcome, BaselineLineRoundsHalvesAwayFromZeroAndFollowsAdaptiveHints) {
    struct Case {
        double cpm;
        std::optional<long long> wpm;
    };
    // The figure is divided by 5: 212.5 gives 42.5 and rounds to 43, while 212.4 gives 42.48 and
    // rounds to 42. Values that are not finite, or too large for a long long such as 1e300, give
    // no figure; 0 is a valid figure and stays 0.
    for (const Case &c :
         {Case{212.5, 43}, Case{180, 36}, Case{212.4, 42}, Case{0, 0},
          Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt},
          Case{std::numeric_limits<double>::infinity(), std::nullopt}, Case{1e300, std::nullopt}}) {
        SCOPED_TRACE(c.cpm);
        EXPECT_EQ(baselineWpm(c.cpm), c.wpm);
    }
    ResultInputs in = unitRound();
    in.recall = Recall{};
    in.baselineCpm = 212.5;
    EXPECT_EQ(outcome(in).baseline, "Tốc độ nền cá nhân: 43 WPM (tự điều chỉnh độ khó lần sau).");
    // The measured speed is still present, so it is the setting alone that removes the line.
    in.adaptiveHint = false;
    EXPECT_FALSE(outcome(in).baseline);
}

TEST(ResultActions, PrimaryAndSecondButtonsByRound) {
    struct Case {
        const char *name;
        std::string unit;
        Skill skill;
        int due;
        long long limit;
        std::optional<int> batch;
        bool next;
        std::vector<std::string> titles;
        Action primary;
    };
    // Reviews prefer more due phrases, then a new batch, then home. The count is the lower of due
    // and limit, 20 for 30 due, except that limit 0 means no cap and gives 30. A new batch is the
    // second button while phrases are due and moves up to primary when none are. Units prefer a
    // new batch, then the next unit, then home, and ignore the due count, as the case with 5 due
    // shows. Only units offer a repeat button, worded differently for speaking.
    const Case cases[] = {
        {"review, due capped by the limit",
         "review",
         Skill::vocab,
         30,
         20,
         std::nullopt,
         false,
         {"Ôn tiếp Từ vựng (20 cụm) (Enter)", "Thống kê"},
         Action::reviewAgain},
        {"review, limit 0 shows all due",
         "review",
         Skill::vocab,
         30,
         0,
         4,
         false,
         {"Ôn tiếp Từ vựng (30 cụm) (Enter)", "Học mới (4)", "Thống kê"},
         Action::reviewAgain},
        {"review, nothing due, a new batch",
         "review",
         Skill::reading,
         0,
         20,
         3,
         false,
         {"Học tiếp lô mới (3) (Enter)", "Thống kê"},
         Action::learnNew},
        {"review, nothing due or new",
         "review",
         Skill::vocab,
         0,
         20,
         std::nullopt,
         false,
         {"Về trang chủ (Enter)", "Thống kê"},
         Action::goHome},
        {"review of speaking",
         "review",
         Skill::speaking,
         0,
         20,
         std::nullopt,
         false,
         {"Về trang chủ (Enter)", "Thống kê"},
         Action::goHome},
        {"unit, a new batch",
         "U03-v-u1",
         Skill::vocab,
         5,
         20,
         5,
         true,
         {"Học tiếp lô mới (5) (Enter)", "Gõ lại", "Thống kê"},
         Action::learnNew},
        {"unit, the next unit",
         "U03-v-u1",
         Skill::vocab,
         0,
         20,
         std::nullopt,
         true,
         {"Học tiếp: Unit 2 (Enter)", "Gõ lại", "Thống kê"},
         Action::openNext},
        {"unit, nothing next",
         "U03-v-u1",
         Skill::vocab,
         0,
         20,
         std::nullopt,
         false,
         {"Về trang chủ (Enter)", "Gõ lại", "Thống kê"},
         Action::goHome},
        {"speaking unit",
         "S-u1",
         Skill::speaking,
         0,
         20,
         std::nullopt,
         false,
         {"Về trang chủ (Enter)", "Đọc lại", "Thống kê"},
         Action::goHome},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each case keep a next unit set by one case from leaking into the
        // following ones.
        ResultInputs in = unitRound();
        in.unitID = c.unit;
        in.skill = c.skill;
        in.due = c.due;
        in.reviewLimit = c.limit;
        in.learnNewBatch = c.batch;
        if (c.next)
            in.nextUnit = std::pair<std::string, std::string>{"U03-v-u2", "Unit 2"};
        const ResultViewModel m = buildResultViewModel(in);
        EXPECT_EQ(titles(m.actions), c.titles);
        // Stops here on an empty row, because front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(m.actions.empty());
        EXPECT_TRUE(m.actions.front().primary);
        EXPECT_EQ(m.actions.front().action, c.primary);
        EXPECT_EQ(std::count_if(m.actions.begin(), m.actions.end(),
                                [](const ActionButton &b) { return b.primary; }),
                  1);
        // The id is given only when the primary button opens the next unit. In the case of a unit
        // with a new batch a next unit exists, yet the model leaves the id out.
        EXPECT_EQ(m.nextUnitID.has_value(), c.primary == Action::openNext);
    }
}

TEST(ResultModel, HeadlineGuestShareAndOutcomeVisibility) {
    ResultInputs in = unitRound();
    // An empty recall is enough for the outcome to be shown; without phrases it merely has nothing
    // to list.
    in.recall = Recall{};
    ResultViewModel m = buildResultViewModel(in);
    EXPECT_EQ(m.title, "Hoàn thành unit");
    EXPECT_EQ(m.subtitle, "Từ vựng · Greetings");
    EXPECT_TRUE(m.guestText);
    EXPECT_EQ(m.guestButton, "Đăng ký miễn phí");
    EXPECT_EQ(m.shareTitle, "Chia sẻ");
    EXPECT_TRUE(m.outcome);

    // The recall stays set through these changes, so the outcome that disappears below is not
    // missing for lack of one. The headline follows the unit id "review", and the guest invitation
    // goes with the guest flag.
    in.unitID = "review";
    in.guest = false;
    in.last.reset();
    in.skill = Skill::speaking;
    m = buildResultViewModel(in);
    EXPECT_EQ(m.title, "Hoàn thành ôn tập");
    EXPECT_FALSE(m.guestText);
    EXPECT_FALSE(m.shareTitle);
    EXPECT_FALSE(m.outcome); // never for speaking
}

} // namespace

/*
 * Checks how stored preferences are turned into the settings a study round uses: hint levels, step
 * tables and the per-stage override maps. Stored values are used where they fit; otherwise
 * built-in defaults or clamping take over. Edits to hint levels come back as a new list, which the
 * test stores in the preferences itself. The override maps bring the hint settings, step table and
 * review choice together.
 */
#include "App/Queries/StudySettings.h"

#include <gtest/gtest.h>

namespace {

using namespace appqueries;
using apptypes::Prefs;
using apptypes::ReviewConfig;
using apptypes::ReviewFocus;
using apptypes::Skill;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;

TEST(HintLevels, ReadClampedWithDefaults) {
    Prefs prefs;
    prefs.hintLevelsV2.clear();
    // Levels are limited to 0 to 3, and the defaults run from 3 down to 0. So 7 reads as level 3
    // at index 0, and -2 as level 0 at index 3.
    EXPECT_EQ(hintConfig(prefs, 7), HintLevelConfig::defaults()[0]);
    EXPECT_EQ(hintConfig(prefs, -2), HintLevelConfig::defaults()[3]);
    EXPECT_EQ(hintConfig(prefs, -2).level, 0);

    // A stored list that lacks a level falls back to its default.
    prefs.hintLevelsV2 = {{2, "mine", true, true, true, true}};
    EXPECT_EQ(hintConfig(prefs, 2).name, "mine");
    EXPECT_EQ(hintConfig(prefs, 1), HintLevelConfig::defaults()[2]);
}

TEST(HintLevels, EditsStartFromTheDefaultsAndKeepTheirOrder) {
    Prefs prefs;
    prefs.hintLevelsV2.clear();
    HintLevelConfig one = hintConfig(prefs, 1);
    one.showWordLength = !one.showWordLength;
    // Nothing is stored yet, so the edit is applied to the four defaults. Level 1 is replaced in
    // place at index 2.
    const auto edited = withHintLevel(prefs, one);
    ASSERT_EQ(edited.size(), 4u);
    EXPECT_EQ(edited[0].level, 3);
    EXPECT_EQ(edited[2], one);
    EXPECT_EQ(edited[3].level, 0);

    prefs.hintLevelsV2 = edited;
    // No entry has level 5, so this one is appended instead of replacing another.
    const HintLevelConfig five{5, "five", true, false, false, false};
    const auto appended = withHintLevel(prefs, five);
    ASSERT_EQ(appended.size(), 5u);
    EXPECT_EQ(appended.back(), five);
    prefs.hintLevelsV2 = appended;
    // The request is clamped to 3 before the lookup, so the stored entry for 5 is not reached.
    EXPECT_EQ(hintConfig(prefs, 5).level, 3); // never level 5
}

TEST(StepTables, StoredTableOnlyWithFiveRows) {
    Prefs prefs;
    const auto builtIn = LessonStepRow::defaultTable("vocab");
    // One row short, with changed repetitions, so using it by mistake would show up in the
    // comparisons.
    auto four = builtIn;
    four.pop_back();
    for (auto &row : four)
        row.reps = 3;
    prefs.lessonStepConfigs["vocab"] = four;
    EXPECT_EQ(stepTable(prefs, "vocab"), builtIn);
    // Rows are ordered by mastery starting at 1, so mastery 2 is at index 1.
    EXPECT_EQ(stepRow(prefs, Skill::vocab, 2), builtIn[1]);

    struct Case {
        const char *name;
        int mastery;
        LessonStepRow row;
    };
    // The masteries become 1, 2, 4, 4, 5. Asking for 4 gives the first match at index 2, and
    // asking for 3 finds none and takes the built-in row at index 2. Values outside the range go
    // to the first or fifth row.
    auto stored = builtIn;
    for (auto &row : stored) {
        row.reps = 2;
        if (row.mastery == 3)
            row.mastery = 4; // no row has mastery 3
    }
    prefs.lessonStepConfigs["vocab"] = stored;
    const Case cases[] = {
        {"mastery 0 gives the first", 0, stored[0]},
        {"mastery 9 gives the fifth", 9, stored[4]},
        {"first row of a doubled stage", 4, stored[2]},
        {"missing stage: built-in row at that position", 3, builtIn[2]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stepRow(prefs, Skill::vocab, c.mastery), c.row);
    }
}

TEST(OverrideMaps, FromStepTableFixedHintAndReview) {
    const auto table = [](int firstReps, int lastReps) {
        auto rows = LessonStepRow::defaultTable("vocab");
        for (auto &row : rows)
            row.reps = 2;
        rows.front().reps = firstReps;
        rows.back().reps = lastReps;
        return rows;
    };
    // The expected repetitions for a table whose first row has 0 and last row has 7: they are
    // limited to 1 and 3, and the middle rows keep 2.
    const std::map<int, int> rounds{{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}};
    const auto every = [](int level) {
        std::map<int, int> m;
        for (int stage = 1; stage <= 5; ++stage)
            m[stage] = level;
        return m;
    };
    struct Case {
        const char *name;
        bool adaptive;
        int fixed;
        std::optional<Skill> skill;
        std::optional<long long> hintMode;
        StageMaps maps;
    };
    // A review mode of 0 or more decides the hint level, even when hints are adaptive: 0 gives 0,
    // 1 and 2 give 1, 3 and 4 give 2, 5 and 9 give 3. Mode -1 leaves the choice to the
    // preferences. Without a skill there are no repetitions, and a fixed level alone gives no hint
    // map either.
    const Case cases[] = {
        {"fixed 3, reps clamped", false, 3, Skill::vocab, std::nullopt, {every(3), rounds}},
        {"fixed -2 gives 0", false, -2, Skill::vocab, std::nullopt, {every(0), rounds}},
        {"fixed 9 gives 3", false, 9, Skill::vocab, std::nullopt, {every(3), rounds}},
        {"adaptive: no hint map", true, 3, Skill::vocab, std::nullopt, {{}, rounds}},
        {"review mode 2 wins over fixed", false, 3, Skill::vocab, 2, {every(1), rounds}},
        {"review mode -1 keeps fixed", false, 3, Skill::vocab, -1, {every(3), rounds}},
        {"review mode 0", true, 3, Skill::vocab, 0, {every(0), rounds}},
        {"review mode 1", true, 3, Skill::vocab, 1, {every(1), rounds}},
        {"review mode 3", true, 3, Skill::vocab, 3, {every(2), rounds}},
        {"review mode 4", true, 3, Skill::vocab, 4, {every(2), rounds}},
        {"review mode 9", true, 3, Skill::vocab, 9, {every(3), rounds}},
        {"no skill, no review", false, 3, std::nullopt, std::nullopt, {}},
        {"no skill, review", false, 3, std::nullopt, 5, {every(3), {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prefs prefs;
        prefs.adaptiveHint = c.adaptive;
        prefs.fixedHintV2 = c.fixed;
        prefs.lessonStepConfigs["vocab"] = table(0, 7);
        // Stays empty when the case has no mode. The review's own skill is vocab even in the case
        // without a skill, which shows that it does not fill in the repetitions.
        std::optional<ReviewConfig> review;
        if (c.hintMode)
            review = ReviewConfig{Skill::vocab, ReviewFocus::due, 20, *c.hintMode};
        EXPECT_EQ(overrideStageMaps(prefs, c.skill, review), c.maps);
    }
}

} // namespace

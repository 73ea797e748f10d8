// The view models of the lesson sheets, from plain inputs.
#include <gtest/gtest.h>

#include "Features/Study/Sheets/HintLevelsModel.h"
#include "Features/Study/Sheets/LessonConfigModel.h"
#include "Features/Study/Sheets/QuickSettingsModel.h"
#include "Features/Study/Sheets/ReviewSheetModel.h"
#include "Features/Study/Sheets/StartSheetModel.h"

namespace {

using apptypes::Prefs;
using apptypes::ReviewFocus;
using apptypes::Skill;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;
using namespace studysheets;

// Keeps the order, so comparing the result with a list checks the number of figures, their texts
// and their sequence at once.
std::vector<std::string> figureTexts(const StartSheetViewModel &m) {
    std::vector<std::string> out;
    for (const Figure &f : m.figures)
        out.push_back(f.text);
    return out;
}

TEST(StartSheetModel, FiguresControlsAndButtonsFollowTheUnit) {
    struct Case {
        const char *name;
        Skill skill;
        int seen, total, batchPref;
        // No value means that there is no best round, while 0 means a round whose speed was not
        // measured. Neither may produce a record figure.
        std::optional<int> best;
        std::vector<std::string> figures;
        bool studyControls, mode, offersBatch;
        std::string defaultTitle;
    };
    // A batch is offered only when it is smaller than the unit and something is unseen. With an
    // automatic batch of 5, 4 unseen out of 4 is simply the whole unit, but 2 unseen out of 12 is
    // offered as 2, the smaller of batch and remainder. Speaking gets no offer even with 8 unseen,
    // and its best of 40 is left out. When 9 are seen of 7 listed, the remainder would be
    // negative, so no remaining figure appears.
    const std::vector<Case> cases = {
        {"speaking: voice alone, no record",
         Skill::speaking,
         2,
         10,
         0,
         40,
         {"2/10 đã học", "còn 8 chưa học"},
         false,
         false,
         false,
         "Bắt đầu (Enter)"},
        {"listening: no mode picker",
         Skill::listening,
         0,
         20,
         0,
         std::nullopt,
         {"0/20 đã học", "còn 20 chưa học"},
         true,
         false,
         true,
         "Học tiếp 3 mới (Enter)"},
        {"every item seen",
         Skill::vocab,
         12,
         12,
         0,
         31,
         {"12/12 đã học", "Kỷ lục 31 WPM"},
         true,
         true,
         false,
         "Bắt đầu (Enter)"},
        {"a best round with no measured speed: no record",
         Skill::vocab,
         12,
         12,
         0,
         0,
         {"12/12 đã học"},
         true,
         true,
         false,
         "Bắt đầu (Enter)"},
        {"4 unseen, batch 5: the whole unit",
         Skill::vocab,
         0,
         4,
         0,
         std::nullopt,
         {"0/4 đã học", "còn 4 chưa học"},
         true,
         true,
         false,
         "Bắt đầu (Enter)"},
        {"20 unseen vocab",
         Skill::vocab,
         0,
         20,
         0,
         std::nullopt,
         {"0/20 đã học", "còn 20 chưa học"},
         true,
         true,
         true,
         "Học tiếp 5 mới (Enter)"},
        {"12 items, 10 seen",
         Skill::vocab,
         10,
         12,
         0,
         std::nullopt,
         {"10/12 đã học", "còn 2 chưa học"},
         true,
         true,
         true,
         "Học tiếp 2 mới (Enter)"},
        {"writing with batch 8",
         Skill::writing,
         0,
         20,
         8,
         std::nullopt,
         {"0/20 đã học", "còn 20 chưa học"},
         true,
         true,
         true,
         "Học tiếp 8 mới (Enter)"},
        {"writing with the automatic batch",
         Skill::writing,
         0,
         20,
         0,
         std::nullopt,
         {"0/20 đã học", "còn 20 chưa học"},
         true,
         true,
         true,
         "Học tiếp 3 mới (Enter)"},
        {"more seen than listed",
         Skill::grammar,
         9,
         7,
         0,
         std::nullopt,
         {"9/7 đã học"},
         true,
         true,
         false,
         "Bắt đầu (Enter)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartSheetInputs in;
        in.skill = c.skill;
        in.unitTitle = "Unit";
        in.seen = c.seen;
        in.total = c.total;
        in.bestWpm = c.best;
        // 0 leaves the size to the skill: the cases expect 5 for vocab and 3 for listening and
        // writing. Another value is used as given, such as 8.
        in.prefs.newBatchSize = c.batchPref;
        const StartSheetViewModel m = buildStartSheet(in);
        EXPECT_EQ(figureTexts(m), c.figures);
        EXPECT_EQ(m.showStudyControls, c.studyControls);
        EXPECT_EQ(m.showMode, c.mode);
        EXPECT_EQ(m.offersBatch, c.offersBatch);
        EXPECT_EQ(m.defaultTitle, c.defaultTitle);
        // The default action has no column of its own because it must agree with the offer: Enter
        // learns the new batch when there is one and otherwise starts the whole unit.
        EXPECT_EQ(m.defaultAction, c.offersBatch ? StartSheetViewModel::Action::learnNew
                                                 : StartSheetViewModel::Action::wholeUnit);
        // The voice list stays complete even for speaking, where the study controls are hidden.
        EXPECT_EQ(m.voices.size(), 3u);
    }
}

TEST(StartSheetModel, TheDifficultyChosenExplainsItsRounds) {
    struct Case {
        Skill skill;
        int hint;
        std::string explanation;
    };
    // -1 stands for the adaptive difficulty, which has a general explanation. A fixed 3 lists its
    // rounds from most to least help, and the last one depends on the skill: vocab ends on the
    // meaning, grammar on no hint.
    for (const Case &c :
         std::vector<Case>{{Skill::vocab, -1,
                            "Từ mới bắt đầu dễ; gõ nhanh và trôi sẽ tự nâng độ khó ở các lần sau."},
                           {Skill::vocab, 3, "Chép 3 vòng: Chữ đầu → Số chữ → Nghĩa."},
                           {Skill::grammar, 3, "Chép 3 vòng: Chữ đầu → Số chữ → Không gợi ý."}}) {
        SCOPED_TRACE(std::string(c.skill.rawValue()) + " " + std::to_string(c.hint));
        StartSheetInputs in;
        in.skill = c.skill;
        in.choice.hint = c.hint;
        const StartSheetViewModel m = buildStartSheet(in);
        EXPECT_EQ(m.explanation, c.explanation);
        EXPECT_EQ(m.difficulty, c.hint);
    }
}

TEST(StartSheetModel, TheSheetOpensOnTheStoredChoices) {
    Prefs prefs;
    prefs.adaptiveHint = false;
    // Hints are stored per skill under the skill's key, and this one is used only while adaptive
    // hints are off.
    prefs.hints["vocab"] = 5;
    prefs.voice = "gb-bm_george";
    prefs.sayShow = false;
    StartSheetInputs in;
    in.choice = StartChoice::from(prefs, Skill::vocab);
    EXPECT_EQ(in.choice, (StartChoice{5, "gb-bm_george", false}));
    StartSheetViewModel m = buildStartSheet(in);
    // The value is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(m.difficulty);
    EXPECT_EQ(m.difficulties.front().label, "Hiện chữ");
    EXPECT_EQ(*m.difficulty, 5);
    EXPECT_EQ(m.mode, false);

    // The stored 5 stays in the preferences, but the adaptive switch takes precedence and the
    // choice becomes -1.
    prefs.adaptiveHint = true;
    in.choice = StartChoice::from(prefs, Skill::vocab);
    EXPECT_EQ(in.choice.hint, -1);
    m = buildStartSheet(in);
    EXPECT_EQ(m.difficulties.back().label, "Linh động (theo trí nhớ từng từ)");
    // An empty optional does not equal -1, so this also proves that the adaptive entry is really
    // selected.
    EXPECT_EQ(m.difficulty, -1);

    // A voice that is not offered is chosen by nothing.
    in.choice.voice = "retired-voice";
    EXPECT_FALSE(buildStartSheet(in).voice);
}

// The match count is passed separately and need not agree with the summaries: the weak summary for
// vocab says 25 whatever the argument is. The tests can thus vary the round size while the cards
// stay the same. Skills without a summary are left out on purpose and must count as zero.
ReviewSheetInputs reviewInputs(int match, long long limit) {
    ReviewSheetInputs in;
    in.choice = {Skill::vocab, ReviewFocus::weak, -1, limit};
    in.summaries[Skill::vocab] = {0, 25, 3, 40};
    in.summaries[Skill::grammar] = {4, 1, 0, 9};
    in.matchCount = match;
    return in;
}

// A limit of 0 means no limit, so 25 matches give a round of 25. Otherwise the smaller number
// wins: 7 matches under a limit of 10 give 7, and 25 give 10. The button title must name that same
// size.
TEST(ReviewSheetModel, TheRoundTakesTheSmallerOfMatchesAndLimit) {
    struct Case {
        int match;
        long long limit;
        int size;
        std::string title;
    };
    for (const Case &c : std::vector<Case>{{7, 10, 7, "Ôn 7 cụm Từ vựng (Enter)"},
                                           {25, 10, 10, "Ôn 10 cụm Từ vựng (Enter)"},
                                           {25, 0, 25, "Ôn 25 cụm Từ vựng (Enter)"}}) {
        SCOPED_TRACE(std::to_string(c.match) + " of " + std::to_string(c.limit));
        const ReviewSheetViewModel m = buildReviewSheet(reviewInputs(c.match, c.limit));
        EXPECT_EQ(m.roundSize, c.size);
        EXPECT_EQ(m.startTitle, c.title);
        EXPECT_TRUE(m.startEnabled);
        EXPECT_FALSE(m.emptyNotice);
    }
}

TEST(ReviewSheetModel, CardsSkillsAndNotices) {
    // Nothing matches although the weak card still shows 25, so the notice and the disabled start
    // button must come from the match count and not from the card.
    ReviewSheetViewModel m = buildReviewSheet(reviewInputs(0, 20));
    ASSERT_EQ(m.cards.size(), 4u);
    EXPECT_EQ(m.cards[0].count, "0");
    EXPECT_EQ(m.cards[1].count, "25");
    EXPECT_TRUE(m.cards[1].selected);
    EXPECT_FALSE(m.cards[0].selected);
    EXPECT_EQ(m.cards[3].count, "40");
    EXPECT_EQ(m.cards[3].icon, "tray.full");
    ASSERT_EQ(m.skills.size(), 6u); // never speaking
    // A skill's label shows its due count when there is one and its total otherwise. Vocab has 0
    // due and 40 in all, so it shows 40; grammar has 4 due of 9 and shows the 4. Prompt has no
    // summary and shows 0.
    EXPECT_EQ(m.skills[0].label, "Từ vựng (40)");
    EXPECT_EQ(m.skills[1].label, "Grammar (4 tới hạn)");
    EXPECT_EQ(m.skills[5].label, "Prompt (0)");
    EXPECT_EQ(m.skill, Skill::vocab);
    // The inputs use hint mode -1, the adaptive one, so the text explains varying hints. The fixed
    // mode 2 further down gets the other explanation.
    EXPECT_EQ(m.hintExplanation, "Cụm hay sai gợi ý nhiều hơn, cụm sắp thuộc ít gợi ý hơn.");
    ASSERT_TRUE(m.emptyNotice);
    EXPECT_EQ(*m.emptyNotice, "Chưa có cụm nào thuộc nhóm Từ vựng · " +
                                  ReviewFocus(ReviewFocus::weak).title() +
                                  ". Hãy học thêm hoặc chọn mức độ khác.");
    EXPECT_FALSE(m.startEnabled);

    // Three matches keep the round valid, so this part looks only at the fixed hint mode and at a
    // limit of 15, which is not among the options.
    ReviewSheetInputs fixed = reviewInputs(3, 15);
    fixed.choice.hintMode = 2;
    m = buildReviewSheet(fixed);
    EXPECT_EQ(m.hintExplanation, "Giữ cố định mức gợi ý này cho cả lượt ôn.");
    EXPECT_EQ(m.hint, 2);
    EXPECT_FALSE(m.limit) << "a round size outside the options selects none";

    // Speaking can be asked for but is not in the skill list, so no skill is selected. With no
    // summaries at all, the cards must still be built and show zeros.
    ReviewSheetInputs speaking;
    speaking.choice = ReviewChoice::from(Skill::speaking, ReviewFocus::due, Prefs{}, 20);
    m = buildReviewSheet(speaking);
    EXPECT_FALSE(m.skill);
    for (const FocusCard &card : m.cards)
        EXPECT_EQ(card.count, "0");
    EXPECT_FALSE(m.startEnabled);
}

TEST(HintLevelsModel, FreshLevelsAndTheirPreviews) {
    const HintLevelsViewModel m = buildHintLevels(HintLevelConfig::defaults());
    ASSERT_EQ(m.rows.size(), 4u);
    // Rows run from the most help to the least. In the middle two previews each underscore is one
    // hidden letter: "early" has five, so it becomes e____ with its first letter shown and _____
    // without. With no help at all the whole phrase shrinks to one ellipsis.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"3 · Hiện chữ", "the early bird"},
        {"2 · Chữ đầu", "t__ e____ b___"},
        {"1 · Số chữ", "___ _____ ____"},
        {"0 · Không gợi ý", "…"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(m.rows[i].title, expected[i].first);
        EXPECT_EQ(m.rows[i].preview, expected[i].second);
    }
}

TEST(HintLevelsModel, SwitchesChangeThePreview) {
    // Every switch starts off, so a preview can be traced to the switches a case turns on. The
    // stored name differs from the built-in one to show which of them reaches the title.
    HintLevelConfig level{1, "my own name", false, false, false, false};
    struct Case {
        const char *name;
        HintSwitch which;
        std::string preview;
    };
    // Without word lengths, an ellipsis replaces the rest of each word, so the number of hidden
    // letters is not given away. Highlighting alone leaves the preview as it is with everything
    // off.
    const std::vector<Case> cases = {
        {"first letters without lengths", HintSwitch::showFirstLetter, "t… e… b…"},
        {"the whole text wins over the rest", HintSwitch::showText, "the early bird"},
        {"highlighting changes no preview", HintSwitch::highlightNextKey, "…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HintLevelConfig on = withSwitch(level, c.which, true);
        // The other two text switches are turned on as well, since the full text with nothing
        // competing would not prove that it takes precedence.
        if (c.which == HintSwitch::showText)
            on = withSwitch(withSwitch(on, HintSwitch::showFirstLetter, true),
                            HintSwitch::showWordLength, true);
        EXPECT_TRUE(switchValue(on, c.which));
        const HintLevelsViewModel m = buildHintLevels({on});
        ASSERT_EQ(m.rows.size(), 1u);
        EXPECT_EQ(m.rows[0].preview, c.preview);
        // The title follows the level number, here 1, while the stored name stays untouched in the
        // row's config.
        EXPECT_EQ(m.rows[0].title, "1 · Số chữ") << "the built-in name, whatever is stored";
        EXPECT_EQ(m.rows[0].config.name, "my own name");
    }
    // An empty configuration gives an empty sheet; the default levels are not put in its place.
    EXPECT_TRUE(buildHintLevels({}).rows.empty());
}

TEST(LessonConfigModel, DefaultTablesAndTabs) {
    // Builds a tab from the default table of the same key, so key and rows cannot be mixed up in
    // the checks below.
    const auto kindOf = [](std::string_view key) {
        return buildLessonConfig(key, LessonStepRow::defaultTable(key));
    };
    LessonConfigViewModel m = kindOf("vocab");
    EXPECT_EQ(m.kind, "vocab");
    ASSERT_EQ(m.kinds.size(), 7u);
    EXPECT_EQ(m.kinds.front().label, "Từ vựng");
    EXPECT_EQ(m.kinds.back().value, "review");
    ASSERT_EQ(m.rows.size(), 5u);
    const std::vector<std::string> titles = {"Mức 1 · Hạt", "Mức 2 · Mầm", "Mức 3 · Cây non",
                                             "Mức 4 · Cây lớn", "Mức 5 · Ra quả"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(m.rows[i].title, titles[i]);
        // The quiz can be switched only on the first three levels; rows 3 and 4, titled levels 4
        // and 5, have it disabled.
        EXPECT_EQ(m.rows[i].quizEnabled, i < 3);
    }
    EXPECT_TRUE(m.rows[0].quiz);
    EXPECT_EQ(m.rows[0].reps, 2);
    // Here the position in the list equals the level number, the reverse of the hint levels sheet,
    // whose rows start at level 3.
    EXPECT_EQ(m.hintLevels[3].label, "Hiện chữ (3)");
    EXPECT_EQ(m.hintLevels[0].label, "Không gợi ý (0)");

    EXPECT_FALSE(kindOf("speaking").kind) << "no tab for speaking";
    // Listening and reading have equal default rows, so a change to one default table alone breaks
    // this check.
    EXPECT_EQ(kindOf("listening").rows, kindOf("reading").rows);
    EXPECT_FALSE(kindOf("grammar").rows[0].typeMeaning);

    // Stored values that the pickers do not offer leave the picker empty rather than being moved
    // to the nearest option. Each bad value sits in its own row, so the two checks do not affect
    // each other.
    std::vector<LessonStepRow> odd = LessonStepRow::defaultTable("vocab");
    odd[0].hintLevel = 7;
    odd[1].reps = 9;
    m = buildLessonConfig("vocab", odd);
    EXPECT_FALSE(m.rows[0].hintLevel);
    EXPECT_FALSE(m.rows[1].reps);
}

// Keeps the row order, so the comparisons below also fail when rows are merely swapped.
std::vector<std::string> rowLabels(const SettingCard &card) {
    std::vector<std::string> out;
    for (const SettingRow &r : card.rows)
        out.push_back(r.label);
    return out;
}

TEST(QuickSettingsModel, BilingualSkillsShowTheirOwnRows) {
    for (const Skill skill : Skill::allCases) {
        SCOPED_TRACE(std::string(Skill(skill).rawValue()));
        const QuickSettingsViewModel m = buildQuickSettings(skill, Prefs{});
        ASSERT_EQ(m.cards.size(), 4u);
        EXPECT_EQ(m.title, "Cài đặt " + Skill(skill).title());
        // The expectation branches on the same helper that the sheets provide. The test therefore
        // ties the rows to that answer, but does not itself fix which skills are bilingual. Only
        // the first card and the top row of the third are expected to differ.
        if (bilingualSkill(skill)) {
            EXPECT_EQ(m.cards[0].title, "Gõ song ngữ");
            EXPECT_EQ(rowLabels(m.cards[0]),
                      (std::vector<std::string>{"Gõ song ngữ", "Gõ trước", "Gõ tiếng Việt"}));
            EXPECT_EQ(m.cards[2].rows.front().label, "Đề bài tiếng Việt");
        } else {
            EXPECT_EQ(m.cards[0].title, "Luồng gõ");
            EXPECT_EQ(rowLabels(m.cards[0]),
                      (std::vector<std::string>{"Gõ nghĩa tiếng Việt", "Trắc nghiệm sau khi gõ",
                                                "Ôn lại cụm sai cuối vòng"}));
            EXPECT_EQ(m.cards[2].rows.front().label, "Ảnh minh hoạ (240×180)");
        }
        EXPECT_EQ(rowLabels(m.cards[3]).size(), 5u);
    }
}

// The reference points into the model passed in, so it is valid only as long as that model lives.
// A temporary model works only within a single expression. A missing row throws, which fails the
// calling test with a message instead of returning a dangling reference.
const SettingRow &rowOf(const QuickSettingsViewModel &m, QuickSetting setting) {
    for (const SettingCard &card : m.cards)
        for (const SettingRow &r : card.rows)
            if (r.setting == setting)
                return r;
    throw std::runtime_error("no such row");
}

TEST(QuickSettingsModel, FixedLevelWaitsWhileHintsAreAdaptive) {
    Prefs prefs;
    // Default preferences have adaptive hints on, so the stored level is not in use yet. The row
    // is dimmed and disabled, and it becomes active again once the switch is turned off.
    prefs.fixedHintV2 = 2;
    QuickSettingsViewModel m = buildQuickSettings(Skill::vocab, prefs);
    EXPECT_FALSE(rowOf(m, QuickSetting::fixedHint).enabled);
    EXPECT_DOUBLE_EQ(rowOf(m, QuickSetting::fixedHint).opacity, 0.45);
    EXPECT_EQ(rowOf(m, QuickSetting::fixedHint).selected, 2) << "still shows the stored level";
    prefs.adaptiveHint = false;
    m = buildQuickSettings(Skill::vocab, prefs);
    EXPECT_TRUE(rowOf(m, QuickSetting::fixedHint).enabled);
    EXPECT_DOUBLE_EQ(rowOf(m, QuickSetting::fixedHint).opacity, 1.0);
}

TEST(QuickSettingsModel, StoredValuesOutsideTheOptionsSelectNothing) {
    Prefs prefs;
    // All four values lie outside their pickers' options, and each must leave its own row without
    // a selection.
    prefs.fontSize = 3;
    prefs.fixedHintV2 = 4;
    prefs.voice = "no-such-voice";
    // This equals the number in a label but not the value behind it, so it must select nothing:
    // matching goes by value.
    prefs.rate = 1.3;
    const QuickSettingsViewModel m = buildQuickSettings(Skill::reading, prefs);
    for (const QuickSetting s : {QuickSetting::fontSize, QuickSetting::fixedHint,
                                 QuickSetting::voice, QuickSetting::rate}) {
        SCOPED_TRACE(rowOf(m, s).label);
        EXPECT_FALSE(rowOf(m, s).selected);
    }
    // With default preferences the rate row does have a selection, so the empty one above is due
    // to the odd value and not to a row that can never select.
    EXPECT_EQ(rowOf(buildQuickSettings(Skill::reading, Prefs{}), QuickSetting::rate).selected, 1);
    // The labels say 0,7× and 1,3×; the values stored are 0.75 and 1.15.
    EXPECT_EQ(speechRates().front().label, "0,7×");
    EXPECT_DOUBLE_EQ(speechRates().front().value, 0.75);
    EXPECT_DOUBLE_EQ(speechRates().back().value, 1.15);
}

} // namespace

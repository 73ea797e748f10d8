/*
 * Checks the decisions behind the study pad without building a widget: which lines, hints,
 * outlines and key caps a given state calls for. Each test fills phase, display, typing or quiz
 * values by hand, passes them to a plain function and compares the result, where an empty optional
 * means that nothing is shown. Most expected texts are Vietnamese, so the language has to be
 * Vietnamese when a test starts; the one test that changes it sets it back.
 */
#include "Study/Views/Pad/StudyPadModel.h"

#include "Localization/Localization.h"
#include "PhaseFixture.h"

#include <gtest/gtest.h>

using namespace studyviews;
using qwcore::StepKind;

// The retype phase sets both flags, so its text proves the order of preference. The noStep phase
// shows that inWrongClear is enough even between steps.
TEST(StudyPadModel, HeaderBadgePrefersTheRetypeStep) {
    auto retype = phaseOf(StepKind::typeEn);
    retype.step->inserted = true;
    retype.inWrongClear = true;
    auto wrongClear = phaseOf(StepKind::typeEn);
    wrongClear.inWrongClear = true;
    auto noStep = phaseOf(std::nullopt);
    noStep.inWrongClear = true;

    EXPECT_EQ(headerBadge(retype), "Gõ lại đáp án đúng một lần");
    EXPECT_EQ(headerBadge(wrongClear), "Ôn lại cụm vừa sai");
    EXPECT_EQ(headerBadge(noStep), "Ôn lại cụm vừa sai");
    EXPECT_EQ(headerBadge(phaseOf(StepKind::quiz)), std::nullopt);
}

// The line needs an English step, IPA turned on, a non-empty IPA text, and either shown text or a
// hint of at least 2. Slashes in the data don't matter: "//həˈləʊ//" and a bare "həˈləʊ" both end
// up between a single pair, and "/ti:" gains the closing one it lacks.
TEST(StudyPadModel, IpaLineShowsWithTextOrAStrongHintOnEnglishSteps) {
    struct Case {
        const char *name;
        StepKind kind;
        std::optional<std::string> ipa;
        int hint;
        bool showText;
        bool showIPA;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"hint 1, text hidden", StepKind::typeEn, "həˈləʊ", 1, false, true, std::nullopt},
        {"hint 2", StepKind::typeEn, "həˈləʊ", 2, false, true, "/həˈləʊ/"},
        {"text shown", StepKind::typeEn, "həˈləʊ", 0, true, true, "/həˈləʊ/"},
        {"already between slashes", StepKind::typeEn, "/həˈləʊ/", 2, false, true, "/həˈləʊ/"},
        {"doubled slashes", StepKind::typeEn, "//həˈləʊ//", 3, false, true, "/həˈləʊ/"},
        {"only a leading slash", StepKind::typeEn, "/ti:", 2, false, true, "/ti:/"},
        {"IPA turned off", StepKind::typeEn, "həˈləʊ", 3, true, false, std::nullopt},
        {"no IPA", StepKind::typeEn, std::nullopt, 3, true, true, std::nullopt},
        {"empty IPA", StepKind::typeEn, "", 3, true, true, std::nullopt},
        {"Vietnamese step", StepKind::typeVi, "həˈləʊ", 3, true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto phase = phaseOf(c.kind);
        phase.ipa = c.ipa;
        qwcore::DisplayState display;
        // The table holds hints as plain integers, hence the cast.
        display.hint = static_cast<qwcore::HintLevel>(c.hint);
        display.showText = c.showText;
        StudyPadStyle style;
        style.showIPA = c.showIPA;
        EXPECT_EQ(ipaLine(style, phase, display), c.expected);
    }
}

// On a Vietnamese typing step the English is the question itself, so it shows even with
// showMeaning off. On an English step the line is the meaning and waits for that flag.
TEST(StudyPadModel, PromptLineGivesTheEnglishToTranslateOrTheMeaning) {
    auto vi = phaseOf(StepKind::typeVi);
    vi.en = "a cup of tea";
    vi.vi = "một tách trà";
    auto en = phaseOf(StepKind::typeEn);
    en.en = "a cup of tea";
    en.vi = "một tách trà";
    // Asks for a meaning that is empty: the result is no line at all, not a blank one.
    auto enNoMeaning = en;
    enNoMeaning.vi.clear();
    qwcore::DisplayState hidden, shown;
    shown.showMeaning = true;

    EXPECT_EQ(promptLine(vi, hidden), (PromptLine{"a cup of tea", 16}));
    EXPECT_EQ(promptLine(en, shown), (PromptLine{"một tách trà", 17}));
    EXPECT_EQ(promptLine(en, hidden), std::nullopt);
    EXPECT_EQ(promptLine(enNoMeaning, shown), std::nullopt);
    EXPECT_EQ(promptLine(phaseOf(StepKind::quiz), shown), std::nullopt);
}

TEST(StudyPadModel, FooterNamesTheQuizKeysOnlyInAQuiz) {
    const std::string general = "Tab nghe · ⇧Enter bỏ qua · Ctrl+0–3 đổi gợi ý · Alt+1–5 sửa mức "
                                "thuộc · F6 tới nút · Esc thoát";
    EXPECT_EQ(footerHint(StepKind::quiz),
              "1–4 chọn · Tab nghe · ⇧Enter bỏ qua · F6 tới nút · Esc thoát");
    // The first entry is the empty optional, so the footer between steps is the general one too.
    // Each entry is wrapped in an optional to give the list a single element type.
    for (auto kind : {std::optional<StepKind>{}, std::optional(StepKind::listen),
                      std::optional(StepKind::selfRate), std::optional(StepKind::typeEn),
                      std::optional(StepKind::typeBilingual)})
        EXPECT_EQ(footerHint(kind), general);

    l10n::setLanguage("en");
    EXPECT_EQ(footerHint(StepKind::quiz),
              "1–4 choose · Tab listen · ⇧Enter skip · F6 to buttons · Esc quit");
    EXPECT_EQ(footerHint(StepKind::typeEn), "Tab listen · ⇧Enter skip · Ctrl+0–3 change hints · "
                                            "Alt+1–5 set mastery · F6 to buttons · Esc quit");
    // Later tests expect Vietnamese texts. The checks above are EXPECTs, which go on after a
    // failure, so a wrong text can't skip this line.
    l10n::setLanguage("vi");
}

// A key lights up when four things hold: the display asks for it, the step is a typing one, typing
// isn't done and the next key isn't empty. Each negative case below breaks one of them and keeps
// the rest.
TEST(StudyPadModel, KeyboardHighlightOnlyWhileTyping) {
    qwcore::DisplayState on;
    on.highlightNextKey = true;
    qwcore::TypingDelta typing;
    typing.nextKey = "t";
    auto done = typing;
    done.done = true;
    auto empty = typing;
    empty.nextKey.clear();

    for (auto kind : {StepKind::typeEn, StepKind::typeVi, StepKind::typeBilingual})
        EXPECT_EQ(highlightedKey(on, phaseOf(kind), typing), "t");
    for (auto kind : {StepKind::quiz, StepKind::listen, StepKind::selfRate})
        EXPECT_EQ(highlightedKey(on, phaseOf(kind), typing), std::nullopt);
    EXPECT_EQ(highlightedKey(on, phaseOf(std::nullopt), typing), std::nullopt);
    EXPECT_EQ(highlightedKey(on, phaseOf(StepKind::typeEn), done), std::nullopt);
    EXPECT_EQ(highlightedKey(on, phaseOf(StepKind::typeEn), empty), std::nullopt);
    // A default display has the highlight off.
    EXPECT_EQ(highlightedKey({}, phaseOf(StepKind::typeEn), typing), std::nullopt);
}

TEST(StudyPadModel, QuizOutlinesFollowTheAnswer) {
    qwcore::QuizView quiz;
    // The options start without a verdict, as in a quiz that hasn't been answered.
    quiz.options = {
        {1, "apple", "táo", {}, {}}, {2, "pear", "lê", {}, {}}, {3, "plum", "mận", {}, {}}};
    for (const auto &o : quiz.options)
        EXPECT_EQ(quizOutline(quiz, o), (QuizOutline{OutlineColor::border, 1.2}));
    EXPECT_EQ(quizResult(quiz), QuizResult::unanswered);

    // Choice 3 against the right answer 1: option 1 turns positive, option 3 turns to danger, and
    // option 2, neither chosen nor right, keeps the plain border.
    auto wrong = quiz;
    wrong.chosen = 3;
    for (auto &o : wrong.options)
        o.isCorrect = o.id == 1;
    EXPECT_EQ(quizResult(wrong), QuizResult::wrong);
    EXPECT_EQ(quizOutline(wrong, wrong.options[0]), (QuizOutline{OutlineColor::positive, 2.0}));
    EXPECT_EQ(quizOutline(wrong, wrong.options[1]), (QuizOutline{OutlineColor::border, 1.2}));
    EXPECT_EQ(quizOutline(wrong, wrong.options[2]), (QuizOutline{OutlineColor::danger, 2.0}));
    EXPECT_EQ(quizResultText(QuizResult::wrong), "Chưa đúng · Gõ lại đáp án đúng một lần");

    // With 1 chosen, option 3 falls back to the plain border: danger marks a wrong choice, not
    // every wrong option.
    auto right = wrong;
    right.chosen = 1;
    EXPECT_EQ(quizResult(right), QuizResult::correct);
    EXPECT_EQ(quizOutline(right, right.options[0]), (QuizOutline{OutlineColor::positive, 2.0}));
    EXPECT_EQ(quizOutline(right, right.options[2]), (QuizOutline{OutlineColor::border, 1.2}));
    EXPECT_EQ(quizResultText(QuizResult::correct), "Chính xác!");

    // A choice that names no option, or options without a verdict, count as wrong.
    auto missing = quiz;
    // The ids run from 1 to 3, so 9 matches none of them.
    missing.chosen = 9;
    EXPECT_EQ(quizResult(missing), QuizResult::wrong);
    auto noVerdict = quiz;
    noVerdict.chosen = 1;
    EXPECT_EQ(quizResult(noVerdict), QuizResult::wrong);
}

// Upper case and accents are dropped before the key is compared with the cap, so "A" and "á" both
// light "a".
TEST(StudyPadModel, KeyCapsFollowTheNormalisedKeyAndTheTheme) {
    EXPECT_TRUE(keyCapHighlighted(std::string("a"), "a"));
    EXPECT_TRUE(keyCapHighlighted(std::string("A"), "a"));
    EXPECT_TRUE(keyCapHighlighted(std::string("á"), "a"));
    EXPECT_TRUE(keyCapHighlighted(std::string(" "), " "));
    EXPECT_FALSE(keyCapHighlighted(std::string("b"), "a"));
    EXPECT_FALSE(keyCapHighlighted(std::nullopt, "a"));

    // This is a copy, so the edits below leave the shared fallback theme as it was.
    auto theme = hqxthemekit::AppThemeDefinition::classicFallback();
    theme.radius.chip = 14;
    // 14 with 1.5 gives 15 instead of the product 21, so a large chip radius is held down. Below,
    // 6 with 2 gives the plain product 12.
    EXPECT_DOUBLE_EQ(keyCapRadius(theme, 1.5), 15);
    theme.radius.chip = 6;
    EXPECT_DOUBLE_EQ(keyCapRadius(theme, 2), 12);
    theme.border.width = 0.5;
    // The outline stays within bounds: 0.5 is raised to 0.8, and below, 2 is lowered to 1.4.
    EXPECT_DOUBLE_EQ(keyCapOutlineWidth(theme), 0.8);
    theme.border.width = 2;
    EXPECT_DOUBLE_EQ(keyCapOutlineWidth(theme), 1.4);
}

/*
 * Checks the functions that turn preferences, engine state and lesson data into the values and
 * texts the study screen shows, plus the groups of the shortcuts sheet. Most tests walk a table of
 * cases and open a trace for each row, so a failure tells which row broke. Plain structs are
 * filled by hand, so no lesson has to be opened. The interface language is shared state that
 * outlives a test: those that compare Vietnamese texts set it first, and the one that switches to
 * English sets Vietnamese again before it checks anything.
 */
#include "Features/Study/StudyScreenModel.h"
#include "Features/Study/ShortcutsSheet.h"
#include "Localization/Localization.h"

#include <gtest/gtest.h>

namespace {

using namespace studyscreen;
using apptypes::Skill;
using qwcore::StepKind;

// Each preference is an index into a row of sizes, and an index outside the row takes the nearest
// end. Fonts run 28, 36, 46, 58 for 0 to 3 and widths 700, 950, 1250 for 0 to 2, so {7, 5} gives
// 58 and 1250 while {-1, -3} gives 28 and 700.
TEST(StudyScreenModel, PadStyleClampsThePreferences) {
    struct Case {
        int fontSize, lineWidth;
        double font, width;
    } cases[] = {{0, 0, 28, 700}, {1, 1, 36, 950},  {2, 2, 46, 1250},
                 {3, 1, 58, 950}, {7, 5, 58, 1250}, {-1, -3, 28, 700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fontSize) + "/" + std::to_string(c.lineWidth));
        apptypes::Prefs prefs;
        prefs.fontSize = c.fontSize;
        prefs.lineWidth = c.lineWidth;
        prefs.showKeyboard = false;
        const auto style = padStyle(prefs);
        EXPECT_EQ(style.fontSize, c.font);
        EXPECT_EQ(style.lineWidth, c.width);
        EXPECT_FALSE(style.showKeyboard);
        // No preference set here concerns the footer, so it is expected in each case, even with
        // the keyboard hidden.
        EXPECT_TRUE(style.showFooter);
    }
}

// The end of a lesson outweighs the key count: 40 keys in a finished session leave without a
// question, while a single key in an unfinished one is enough to ask. Without a session there is
// nothing to close, so the choice is the main screen.
TEST(StudyScreenModel, ExitAsksOnlyOnceSomethingWasTyped) {
    struct Case {
        const char *name;
        bool session, finished;
        int keys;
        ExitChoice choice;
    } cases[] = {
        {"no session", false, false, 0, ExitChoice::toMain},
        {"before the first key", true, false, 0, ExitChoice::leave},
        {"after a key", true, false, 1, ExitChoice::confirm},
        {"after the end", true, true, 40, ExitChoice::leave},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exitChoice(c.session, c.finished, c.keys), c.choice);
    }
}

TEST(StudyScreenModel, FailureTexts) {
    l10n::setLanguage("vi");
    // A review ignores the error text passed in and offers no retry, which is the false at the
    // end. For a unit the given text is used as it is, and with none the message names the unit
    // and retry is offered.
    EXPECT_EQ(failureContent("review", std::string("ignored")),
              (FailureContent{"Không mở được bài học", "Chưa có cụm nào tới hạn ôn.", false}));
    EXPECT_EQ(failureContent("A1-u2", std::string("Không tải được gói")).message,
              "Không tải được gói");
    EXPECT_EQ(failureContent("A1-u2", std::nullopt),
              (FailureContent{"Không mở được bài học", "Gói nội dung thiếu unit A1-u2.", true}));
    // The number is part of the identity just for a review, where another value makes another
    // lesson. For a unit it becomes 0, so a change of the number leaves the identity as it was.
    EXPECT_EQ(lessonIdentity(Skill::vocab, "review", 4), "vocab:review:4");
    EXPECT_EQ(lessonIdentity(Skill::grammar, "U03-g-u1", 4), "grammar:U03-g-u1:0");
}

TEST(StudyScreenModel, TitleAndHintBadge) {
    l10n::setLanguage("vi");
    EXPECT_EQ(topBarTitle("U03-v-u1", Skill::vocab, "Gia đình", ""),
              Skill(Skill::vocab).title() + " · Gia đình");
    // A review has no unit title, so the last argument goes in brackets after the review's own
    // name.
    EXPECT_EQ(topBarTitle("review", Skill::vocab, "", "Đến hạn"),
              Skill(Skill::vocab).title() + " · Ôn tập (Đến hạn)");
    EXPECT_FALSE(hintBadge(5, 1));
    // Asserted, not expected, because the next check dereferences the optional.
    ASSERT_TRUE(hintBadge(4, 2));
    EXPECT_TRUE(hintBadge(4, 2)->starts_with("Gợi ý 2 · "));
}

// The three values are the position shown, the total and the filled part. The position counts from
// one while the fill counts items already passed: index 9 of 10 reads 10/10 with 9 filled, and the
// tenth part fills once the index moves on or the lesson ends. Index 12 is held at 10. Without
// items the total is still 1, and a finished empty lesson reads 0/1 with its bar full.
TEST(StudyScreenModel, ProgressCountsItemsAndFillsOnlyAtTheEnd) {
    auto phase = [](std::uint32_t index, std::uint32_t count, bool finished) {
        qwcore::PhaseState p;
        p.itemIndex = index;
        p.itemCount = count;
        p.finished = finished;
        return p;
    };
    struct Case {
        const char *name;
        qwcore::PhaseState phase;
        ProgressValues values;
        std::string text;
    } cases[] = {
        {"first of ten", phase(0, 10, false), {1, 10, 0}, "1/10"},
        {"last of ten", phase(9, 10, false), {10, 10, 9}, "10/10"},
        {"finished", phase(10, 10, true), {10, 10, 10}, "10/10"},
        {"past the end never shows more", phase(12, 10, false), {10, 10, 10}, "10/10"},
        {"no items", phase(0, 0, false), {1, 1, 0}, "1/1"},
        {"no items finished", phase(0, 0, true), {0, 1, 1}, "0/1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(progressValues(c.phase), c.values);
        EXPECT_EQ(progressText(progressValues(c.phase)), c.text);
    }
    // A speed of 0 is shown as a dash and never as a number, while the accuracy stands beside it
    // in each row. The smallest speed shown is 1, at 1801 ms, just past the 1800 ms that make 0.03
    // minutes.
    const struct {
        int wpm, acc;
        double activeMs;
        std::string text;
    } speeds[] = {
        {0, 100, 0, "— WPM · 100%"},  // nothing typed yet
        {0, 96, 1800, "— WPM · 96%"}, // exactly 0.03 minutes: not measured yet
        {0, 0, 1801, "— WPM · 0%"},   // typed long enough, and nothing right: no speed
        {1, 20, 1801, "1 WPM · 20%"}, {42, 97, 20000, "42 WPM · 97%"},
    };
    for (const auto &c : speeds) {
        SCOPED_TRACE(c.text);
        qwcore::MetricsSnapshot m;
        m.wpm = c.wpm;
        m.acc = c.acc;
        m.activeMs = c.activeMs;
        EXPECT_EQ(speedText(m), c.text);
    }
    // Level 0 is raised to 1, so an item not yet learned still has a ring to draw.
    EXPECT_EQ(ringLevel(0), 1);
    EXPECT_EQ(ringLevel(3), 3);
}

TEST(StudyScreenModel, SidePanelVisual) {
    apptypes::Prefs on;
    apptypes::Prefs noImages;
    noImages.showImage = false;
    apptypes::Prefs noFrame;
    noFrame.keepEmptyImageFrame = false;
    qwcore::DisplayState shows;
    shows.showImage = true;
    // Left as constructed: the cases that use it rely on a display state hiding the picture by
    // default.
    const qwcore::DisplayState hides;
    struct Case {
        const char *name;
        Skill skill;
        qwcore::DisplayState display;
        apptypes::Prefs prefs;
        bool picture;
        int stage;
        bool exercise;
        SideVisual visual;
    } cases[] = {
        {"picture", Skill::vocab, shows, on, true, 1, false, SideVisual::picture},
        {"preference off", Skill::vocab, shows, noImages, true, 1, false, SideVisual::none},
        {"step hides it", Skill::writing, hides, on, true, 1, false, SideVisual::none},
        {"empty frame", Skill::vocab, shows, on, false, 1, false, SideVisual::emptyFrame},
        {"no frame kept", Skill::vocab, shows, noFrame, false, 1, false, SideVisual::none},
        {"rule card", Skill::grammar, hides, on, false, 3, true, SideVisual::ruleCard},
        {"rule card gone at 4", Skill::grammar, hides, on, false, 4, true, SideVisual::none},
        {"no exercise", Skill::grammar, hides, on, false, 1, false, SideVisual::none},
        {"reading shows nothing", Skill::reading, shows, on, true, 1, true, SideVisual::none},
    };
    // For vocabulary both the preference and the step must allow a picture; when none is found,
    // the empty frame stands in if it is kept. Grammar shows its rule card though the step hides
    // pictures, but needs an exercise and a stage below 4: stage 3 has it, stage 4 does not.
    // Reading shows nothing even with both a picture and an exercise at hand.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sideVisual(c.skill, c.display, c.prefs, c.picture, c.stage, c.exercise),
                  c.visual);
    }
}

TEST(StudyScreenModel, ListenButtons) {
    auto with = [](std::vector<std::string> buttons) {
        qwcore::DisplayState d;
        d.audioButtons = std::move(buttons);
        return d;
    };
    // An empty list falls back to the English button. "normal" means English too, and "slow"
    // brings the English button along with its own. "vi" counts only when there is Vietnamese text
    // to speak, so {"vi"} with an empty text leaves no button, as does an unknown name.
    const struct {
        std::vector<std::string> buttons;
        std::string vi;
        ListenButtons shown; // en, slow, vi
    } cases[] = {
        {{}, "xin chào", {true, false, false}},
        {{"vi"}, "xin chào", {false, false, true}},
        {{"vi"}, "", {false, false, false}},
        {{"en", "vi"}, "chào", {true, false, true}},
        // The built-in configuration's values for the first stages.
        {{"normal", "slow"}, "chào", {true, true, false}},
        {{"normal"}, "chào", {true, false, false}},
        {{"slow"}, "", {true, true, false}},
        {{"other"}, "chào", {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.buttons));
        EXPECT_EQ(listenButtons(with(c.buttons), c.vi), c.shown);
    }
}

TEST(StudyScreenModel, TypedRowUsesTheGlossViewOnlyForEnglishTypingOfWordsAndGrammar) {
    auto phase = [](StepKind kind, int stage) {
        qwcore::PhaseState p;
        // The step is an optional and has to hold a value before its kind can be set through it.
        // The "no step" case passes a phase where it was left empty.
        p.step = qwcore::PlannedStep{};
        p.step->kind = kind;
        p.stage = std::uint8_t(stage);
        return p;
    };
    std::vector<qwcore::CharCell> cells;
    // One cell for each character, spaces included: nine cells that make three words. Splitting by
    // char works because the text is plain ASCII.
    for (char c : std::string("a red cat"))
        cells.push_back({std::string(1, c), qwcore::SemanticCharState::untyped, false});
    // One gloss for three words, and that one without any meaning: too little for the gloss view
    // at stage 2.
    const std::vector<kqcontent::WordGloss> poor = {{"a", "", "", ""}};
    const std::vector<kqcontent::WordGloss> rich = {
        {"a", "art", "một", ""}, {"red", "adj", "đỏ", ""}, {"cat", "n", "mèo", ""}};
    struct Case {
        const char *name;
        Skill skill;
        qwcore::PhaseState phase;
        std::vector<kqcontent::WordGloss> glosses;
        bool gloss;
    } cases[] = {
        {"vocab typeEn with glosses", Skill::vocab, phase(StepKind::typeEn, 2), rich, true},
        {"too few glosses below the tree", Skill::vocab, phase(StepKind::typeEn, 2), poor, false},
        {"tree stage without glosses", Skill::vocab, phase(StepKind::typeEn, 4), {}, true},
        {"grammar", Skill::grammar, phase(StepKind::typeEn, 1), rich, true},
        {"typing Vietnamese", Skill::vocab, phase(StepKind::typeVi, 4), rich, false},
        {"bilingual", Skill::vocab, phase(StepKind::typeBilingual, 4), rich, false},
        {"quiz", Skill::vocab, phase(StepKind::quiz, 4), rich, false},
        {"writing", Skill::writing, phase(StepKind::typeEn, 4), rich, false},
        {"no step", Skill::vocab, qwcore::PhaseState{}, rich, false},
    };
    // Stage 4 needs no glosses at all. The cases that must stay plain for their kind of step or
    // their skill therefore use stage 4 with full glosses, so that neither the stage nor a lack of
    // glosses can be the cause.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(useGlossView(c.skill, c.phase, cells, c.glosses), c.gloss);
    }
    EXPECT_EQ(wordCount(cells), 3);
}

TEST(StudyScreenModel, DetailCard) {
    l10n::setLanguage("vi");
    kqtyping::Seg seg{"x"};
    // A passage of nothing but white space counts as none. One with text is kept as written, its
    // leading space and line break included.
    seg.q = "  \n ";
    EXPECT_FALSE(contextCard(Skill::reading, &seg));
    seg.q = " A passage.\n";
    EXPECT_EQ(contextCard(Skill::reading, &seg),
              (ContextCard{"Đoạn văn · Ngữ cảnh", " A passage.\n"}));
    EXPECT_FALSE(contextCard(Skill::speaking, &seg));
    EXPECT_FALSE(contextCard(Skill::reading, nullptr));

    // "W" and "M" are turned into words; another value, such as a name, is shown as it stands.
    seg.sp = "W";
    EXPECT_EQ(speakerLine(Skill::listening, &seg), "Người nói: nữ");
    seg.sp = "M";
    EXPECT_EQ(speakerLine(Skill::listening, &seg), "Người nói: nam");
    seg.sp = "Anna";
    EXPECT_EQ(speakerLine(Skill::listening, &seg), "Người nói: Anna");
    EXPECT_FALSE(speakerLine(Skill::speaking, &seg));

    kqcontent::VocabRichMeta meta;
    meta.exampleEn = "I love my mum.";
    qwcore::DisplayState d;
    EXPECT_FALSE(exampleLines(Skill::vocab, d, &meta));
    d.showExample = true;
    // The Vietnamese line has not been set yet, and its empty text comes out as no line instead of
    // a blank one.
    EXPECT_EQ(exampleLines(Skill::vocab, d, &meta), (ExampleLines{"I love my mum.", std::nullopt}));
    meta.exampleVi = "Tôi yêu mẹ.";
    EXPECT_EQ(exampleLines(Skill::vocab, d, &meta)->vi, "Tôi yêu mẹ.");
    EXPECT_FALSE(exampleLines(Skill::grammar, d, &meta));
}

TEST(Shortcuts, GroupsAsBoundOnLinux) {
    l10n::setLanguage("vi");
    // The texts are looked up while the groups are made, so the language has to be set before each
    // call.
    const auto vi = Shortcuts::makeGroups();
    l10n::setLanguage("en");
    const auto en = Shortcuts::makeGroups();
    l10n::setLanguage("vi");
    ASSERT_EQ(vi.size(), 3u);
    ASSERT_EQ(en.size(), 3u);
    EXPECT_EQ(vi[0].title, "Màn gõ");
    EXPECT_EQ(en[1].title, "Speaking");
    EXPECT_NE(en[0].title, vi[0].title);
    EXPECT_NE(en[2].title, vi[2].title);
    EXPECT_EQ(vi[0].rows[4].keys, "Ctrl+0 \u2013 Ctrl+3");
    EXPECT_EQ(vi[0].rows[3].keys, "F6"); // the way to the typing screens' buttons
    EXPECT_EQ(vi[0].rows[5].keys, "Alt+1 \u2013 Alt+5");
    for (size_t g = 0; g < vi.size(); ++g) {
        // Both languages must have the same rows, as the loop below uses one index for the two
        // lists.
        ASSERT_EQ(vi[g].rows.size(), en[g].rows.size());
        for (size_t r = 0; r < vi[g].rows.size(); ++r) {
            const std::string &keys = vi[g].rows[r].keys;
            SCOPED_TRACE(keys);
            EXPECT_NE(en[g].rows[r].action, vi[g].rows[r].action); // every action looked up
            // These two key texts contain Vietnamese words and must differ in English. The other
            // rows hold key names alone, and those must be the same in both languages.
            const bool lookedUp = keys == "Tab hoặc Enter Enter" || keys == "Giữ Space";
            EXPECT_EQ(en[g].rows[r].keys != keys, lookedUp);
            // The modifier symbols of macOS, which must not appear among the keys shown on Linux.
            for (const char *glyph : {"\u2318", "\u2303", "\u2325", "\u21e7"})
                EXPECT_EQ(keys.find(glyph), std::string::npos);
        }
    }
}

} // namespace

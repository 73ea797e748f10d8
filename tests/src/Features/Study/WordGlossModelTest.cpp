/*
 * Tests the data behind a typing exercise without any widget: a sentence becomes one-byte cells,
 * which go into a WordGlossInput with glosses, cursor and mastery, and wordGlossModel turns that
 * into columns of coloured runs or a plain prefix. Mastery selects the layout: 1 gives flow, 4
 * gives tree and 5 gives fruit. The tests often change one field of the same input and build the
 * model again, since a model already returned does not follow later edits to its input.
 */
#include "Features/Study/WordGlossModel.h"

#include <gtest/gtest.h>

namespace {

using namespace studyscreen;
using qwcore::CharCell;
using qwcore::SemanticCharState;

// Splits by byte, so the sentences passed in must be ASCII; a multi-byte letter would spread over
// several cells and shift the cursor positions the tests count. Cells start untyped, and a test
// that needs another state overwrites it by index.
std::vector<CharCell> cellsOf(const std::string &text) {
    std::vector<CharCell> cells;
    for (char c : text)
        cells.push_back({std::string(1, c), SemanticCharState::untyped, false});
    return cells;
}

// Fills part of speech, meaning and IPA, so the gloss counts as a real note, unlike one that holds
// only the word.
WordGloss noted(const std::string &word) {
    return {word, "n", "nghĩa", "/ipa/"};
}

// Joins the text and drops the colours, so a comparison does not depend on where the model splits
// its runs.
std::string runText(const std::vector<GlossRun> &runs) {
    std::string s;
    for (const GlossRun &r : runs)
        s += r.text;
    return s;
}

TEST(WordGlossModel, SufficientGlossNeedsHalfTheWords) {
    const std::vector<WordGloss> bare(7, WordGloss{"w", "", "", ""});
    // Works on a copy of the bare list, so cases do not affect each other. n must stay within 7,
    // as the index is unchecked.
    auto withNotes = [&](int n) {
        auto g = bare;
        for (int i = 0; i < n; ++i)
            g[size_t(i)] = noted("w");
        return g;
    };
    // The threshold is at least half, rounded up: 3 of 7 fails because 6 < 7, 4 of 7 passes
    // because 8 >= 7. Zero words is never sufficient, and notes past the word count are ignored,
    // as with c and d when only two words exist.
    struct Case {
        const char *name;
        int words;
        std::vector<WordGloss> glosses;
        bool sufficient;
    } cases[] = {
        {"3 of 7 glossed", 7, withNotes(3), false},
        {"4 of 7 glossed", 7, withNotes(4), true},
        {"glosses with only a word count nothing", 7, bare, false},
        {"no words", 0, withNotes(4), false},
        {"only the first as many glosses as words count",
         2,
         {WordGloss{"a", "", "", ""}, WordGloss{"b", "", "", ""}, noted("c"), noted("d")},
         false},
        {"one of two is half", 2, {noted("a"), WordGloss{"b", "", "", ""}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasSufficientGloss(c.words, c.glosses), c.sufficient);
    }
}

TEST(WordGlossModel, CurrentWordAndWaitingSpace) {
    // Letters sit at 0-1, 3-4 and 6-8, spaces at 2 and 5. A position gives either a word or a
    // waiting space, not both; 9 is past the end and, like -1, gives neither.
    const Chars chars = cellChars(cellsOf("go to bed"));
    struct Case {
        int pos;
        std::optional<int> current, waiting;
    } cases[] = {
        {0, 0, std::nullopt},
        {1, 0, std::nullopt},
        {2, std::nullopt, 0},
        {3, 1, std::nullopt},
        {5, std::nullopt, 1},
        {8, 2, std::nullopt},
        {9, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(currentWordIndex(chars, c.pos), c.current);
        EXPECT_EQ(waitingSpaceAfterWordIndex(chars, c.pos), c.waiting);
    }
    // The space at 4 has no word after it, so there is nothing to wait for.
    EXPECT_EQ(waitingSpaceAfterWordIndex(cellChars(cellsOf("word ")), 4), std::nullopt);
}

TEST(WordGlossModel, SeedStageShowsTheSpaceToTypeAndTurnsItRedAfterAWrongKey) {
    WordGlossInput in;
    in.cells = cellsOf("go to");
    in.cursor = 2; // on the space
    in.glosses = {noted("go"), noted("to")};
    in.mastery = 1;
    in.display.showText = true;
    auto m = wordGlossModel(in);
    ASSERT_EQ(m.stage, GlossStage::flow);
    ASSERT_EQ(m.columns.size(), 2u);
    EXPECT_EQ(m.columns[0].id, "word-0");
    EXPECT_FALSE(m.columns[0].underline); // neither word is being typed
    EXPECT_FALSE(m.columns[1].underline);
    EXPECT_TRUE(m.columns[0].separator);
    EXPECT_TRUE(m.columns[0].separatorWaiting);
    EXPECT_EQ(m.columns[0].separatorColor, Token::accent);
    EXPECT_FALSE(m.columns[1].separator);

    // The wrong key is recorded in the space's own cell while the cursor stays on it.
    in.cells[2].state = SemanticCharState::wrong;
    m = wordGlossModel(in);
    EXPECT_EQ(m.columns[0].separatorColor, Token::danger);

    // The cursor is still on the wrong space, yet finishing alone ends the waiting.
    in.done = true;
    m = wordGlossModel(in);
    EXPECT_FALSE(m.columns[0].separatorWaiting);
}

TEST(WordGlossModel, CharacterRuleRevealsByHint) {
    struct Case {
        const char *name;
        bool showText, firstLetter, wordLength;
        std::string shown;
    } cases[] = {
        {"no reveal: one ellipsis", false, false, false, "\xE2\x80\xA6"},
        {"word length: one mark a letter", false, false, true, "____"},
        {"first letter then nothing", false, true, false, "w"},
        {"first letter then marks", false, true, true, "w___"},
        {"the whole text", true, false, false, "word"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WordGlossInput in;
        in.cells = cellsOf("word");
        in.cursor = 0;
        in.display.showText = c.showText;
        in.display.showFirstLetter = c.firstLetter;
        in.display.showWordLength = c.wordLength;
        const auto m = wordGlossModel(in);
        ASSERT_EQ(m.columns.size(), 1u);
        EXPECT_EQ(runText(m.columns[0].runs), c.shown);
        // The letter under the cursor is lit.
        EXPECT_EQ(m.columns[0].runs.front().background, (TokenColor{Token::accent, 0.22}));
    }
}

// The cursor is on the wrong letter, so its background is danger at 0.18 in place of the accent at
// 0.22 used for an untyped letter.
TEST(WordGlossModel, TypedLettersAreGreenOrAmberAndTheWrongOneRed) {
    WordGlossInput in;
    in.cells = cellsOf("cat");
    in.cells[0].state = SemanticCharState::typedOk;
    in.cells[1].state = SemanticCharState::typedFixed;
    in.cells[2].state = SemanticCharState::wrong;
    in.cursor = 2;
    const auto m = wordGlossModel(in);
    const auto &runs = m.columns[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (GlossRun{"c", Token::positive, std::nullopt}));
    EXPECT_EQ(runs[1], (GlossRun{"a", Token::warning, std::nullopt}));
    EXPECT_EQ(runs[2], (GlossRun{"t", Token::danger, TokenColor{Token::danger, 0.18}}));
    EXPECT_EQ(m.columns[0].underline, 0.8);
}

TEST(WordGlossModel, NoteLinesFollowTheSwitchesAndKeepEmptyPlaces) {
    WordGlossInput in;
    in.cells = cellsOf("a big dog");
    in.glosses = {WordGloss{"a", "", "một", ""}, WordGloss{"big", "adj", "to", "/bɪɡ/"},
                  WordGloss{"dog", "n", "chó", ""}};
    auto m = wordGlossModel(in);
    EXPECT_EQ(m.lines, (GlossLines{true, true, true}));
    // The line is on because other words have a part of speech; this word gets a blank to hold its
    // place, with posShown false.
    EXPECT_EQ(m.columns[0].pos, " ");
    EXPECT_FALSE(m.columns[0].posShown);
    EXPECT_TRUE(m.columns[1].posShown);
    EXPECT_FALSE(m.columns[2].ipaShown);

    in.showPOS = false;
    in.showIPA = false;
    m = wordGlossModel(in);
    EXPECT_EQ(m.lines, (GlossLines{false, true, false}));
    // A switched-off line leaves no value at all, unlike the blank placeholder above.
    EXPECT_FALSE(m.columns[1].pos);
    EXPECT_FALSE(m.columns[1].ipa);

    // Too few glosses: no note line at all.
    in.showPOS = true;
    // One noted word of three is below half, so even the meaning line goes, although "dog" has
    // one.
    in.glosses = {WordGloss{"a", "", "", ""}, WordGloss{"big", "", "", ""}, noted("dog")};
    m = wordGlossModel(in);
    EXPECT_EQ(m.lines, (GlossLines{}));
}

TEST(WordGlossModel, GrammarFocusWordsAreMarkedEvenWhenNotTyped) {
    WordGlossInput in;
    in.cells = cellsOf("She Has gone");
    in.glosses = {noted("She"), noted("Has"), noted("gone")};
    // Matching ignores case: "has" finds "Has" and "GONE" finds "gone".
    in.grammarFocus = "has GONE";
    in.cursor = 0;
    const auto m = wordGlossModel(in);
    EXPECT_FALSE(m.columns[0].posHighlighted);
    EXPECT_EQ(m.columns[0].underline, 0.8); // the word being typed
    EXPECT_TRUE(m.columns[1].posHighlighted);
    EXPECT_EQ(m.columns[1].underline, 0.55);
    EXPECT_EQ(m.columns[2].underline, 0.55);
}

TEST(WordGlossModel, TreeStageShowsTypedWordsAndTheOneBeingTyped) {
    WordGlossInput in;
    in.cells = cellsOf("one two six ten");
    in.glosses = {noted("one"), noted("two"), noted("six"), noted("ten")};
    in.mastery = 4;
    // Words start at 0, 4, 8 and 12, so at 11 three words are complete and the fourth column is an
    // empty one holding the cursor bar.
    in.cursor = 11; // the space after the third word
    auto m = wordGlossModel(in);
    ASSERT_EQ(m.stage, GlossStage::tree);
    ASSERT_EQ(m.columns.size(), 4u);
    EXPECT_EQ(runText(m.columns[2].runs), "six");
    // The cells are still untyped; lying before the cursor is enough here to colour them as
    // correct.
    EXPECT_EQ(m.columns[2].runs[0].color, Token::positive);
    EXPECT_EQ(m.columns[3].id, "current");
    EXPECT_TRUE(m.columns[3].runs.empty());
    EXPECT_TRUE(m.columns[3].cursorBar);

    // Only the letter at 12 lies before the cursor, so the current column shows just "t".
    in.cursor = 13;
    m = wordGlossModel(in);
    EXPECT_EQ(runText(m.columns.back().runs), "t");

    // 15 is the end of the text. Once done, the last word takes its ordinary id and no extra
    // current column is added.
    in.cursor = 15;
    in.done = true;
    m = wordGlossModel(in);
    ASSERT_EQ(m.columns.size(), 4u);
    EXPECT_EQ(m.columns.back().id, "word-3");
}

TEST(WordGlossModel, FruitStageIsAPlainLineWithoutCursorWhenDone) {
    WordGlossInput in;
    in.cells = cellsOf("ok go");
    in.cells[1].state = SemanticCharState::typedFixed;
    in.mastery = 5;
    in.cursor = 5;
    auto m = wordGlossModel(in);
    ASSERT_EQ(m.stage, GlossStage::fruit);
    EXPECT_TRUE(m.cursorBar);
    // Five cells give three runs, "o", "k" and " go", because neighbours that look alike are
    // merged and the amber "k" splits them.
    ASSERT_EQ(m.prefix.size(), 3u);
    EXPECT_EQ(m.prefix[1], (GlossRun{"k", Token::warning, std::nullopt}));
    in.done = true;
    EXPECT_FALSE(wordGlossModel(in).cursorBar);
    EXPECT_TRUE(typedPrefix(cellChars(in.cells), 0, {}).empty());
}

} // namespace

#pragma once
// What the word-gloss typing view draws, as plain values: the words of the typed sentence with
// their part of speech, meaning and IPA, the runs of each word's letters with their colours, and
// which gap shows the space the learner must type. No widgets here.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KQContent/SampleDataRecords.h"
#include "KQTyping/TypeText.h"
#include "QWCore/Records.h"

namespace studyscreen {

using kqcontent::WordGloss;
using Chars = kqtyping::TypeText::Chars;

// A colour of the theme's palette, at an opacity.
enum class Token { text, textSecondary, accent, positive, warning, danger, surfaceAlt };
struct TokenColor {
    Token token = Token::text;
    double opacity = 1;
    bool operator==(const TokenColor &) const = default;
};

// Consecutive characters drawn in one style.
struct GlossRun {
    std::string text;
    Token color = Token::text;
    std::optional<TokenColor> background;
    bool operator==(const GlossRun &) const = default;
};

// At least one of the first `wordCount` glosses carries a note, and at least half of the words do.
bool hasSufficientGloss(int wordCount, const std::vector<WordGloss> &glosses);
// The word whose range holds `pos`; none on a space, past the end or without words.
std::optional<int> currentWordIndex(const Chars &chars, int pos);
// The word after which `pos` is the space to type; none unless `pos` is whitespace between two
// words.
std::optional<int> waitingSpaceAfterWordIndex(const Chars &chars, int pos);

// One character per cell: the first code point of its text, a space for an empty one.
Chars cellChars(const std::vector<qwcore::CharCell> &cells);
// Cells typed wrong at least once.
std::set<int> badCells(const std::vector<qwcore::CharCell> &cells);
// One gloss per word: the one at the same position, else a bare gloss of the word's text.
std::vector<WordGloss> glossRows(const std::vector<kqtyping::TypeText::WordRange> &words,
                                 const std::vector<WordGloss> &glosses);

struct GlossLines {
    bool pos = false;
    bool meaning = false;
    bool ipa = false;
    bool operator==(const GlossLines &) const = default;
};
GlossLines glossLines(const std::vector<WordGloss> &rows, bool showPOS, bool showMeaning,
                      bool showIPA);

// The typed characters up to `pos`, green, or amber where a key was wrong first.
std::vector<GlossRun> typedPrefix(const Chars &chars, int pos, const std::set<int> &bad);

struct WordGlossInput {
    std::vector<qwcore::CharCell> cells;
    int cursor = 0;
    bool done = false;
    std::vector<WordGloss> glosses;
    int mastery = 1;
    qwcore::DisplayState display;
    bool showPOS = true;
    bool showIPA = true;
    bool showWordMeaning = true;
    std::optional<std::string> grammarFocus;
    bool compact = false;
};

enum class GlossStage { flow, tree, fruit };
GlossStage glossStage(int mastery);

// One column of the view: a word with its notes (a line that is off is absent; a line that is on
// but empty for this word is kept as " " and hidden, so every column has the same rows).
struct GlossColumn {
    std::string id; // "word-" and the word index; "current" for the tree's typing column
    std::optional<std::string> pos;
    bool posShown = false;
    bool posHighlighted = false;
    std::optional<std::string> meaning;
    bool meaningShown = false;
    std::vector<GlossRun> runs;
    bool cursorBar = false;          // the tree's current column ends in "|"
    std::optional<double> underline; // accent opacity
    std::optional<std::string> ipa;
    bool ipaShown = false;
    bool currentBackground = false; // compact: the word being typed on a light accent
    // The gap after the word (every word of the flow but the last).
    bool separator = false;
    bool separatorWaiting = false; // the next key is that space: the glyph shows
    Token separatorColor = Token::accent;
    bool operator==(const GlossColumn &) const = default;
};

struct WordGlossModel {
    GlossStage stage = GlossStage::flow;
    GlossLines lines;
    std::vector<GlossColumn> columns; // flow and tree
    std::vector<GlossRun> prefix;     // fruit
    bool cursorBar = false;           // fruit
    // The column being typed: the current word, the word whose following space is next, or the
    // tree's typing column; none once done.
    std::optional<std::size_t> typing;
    bool operator==(const WordGlossModel &) const = default;
};

WordGlossModel wordGlossModel(const WordGlossInput &in);

} // namespace studyscreen

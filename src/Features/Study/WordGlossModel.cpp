/*
 * Turns the cells, cursor and glosses of a typing exercise into plain values that say what to
 * draw. wordGlossModel() first reduces the cells to one character each and collects the badly
 * typed ones, so one index means the same place in the cells, the characters, the bad set and the
 * cursor. The mastery then picks a stage: a bare typed line, a row of finished words with a typing
 * column, or the whole sentence in columns. The helpers work out notes, letter runs and the typing
 * position from these values. Nothing is kept between calls.
 */
#include "Features/Study/WordGlossModel.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "Study/Views/Pad/CellStyle.h"

namespace studyscreen {

using kqtyping::TypeText::WordRange;

namespace {

bool hasNote(const WordGloss &g) {
    return !g.pos.empty() || !g.meaningVi.empty() || !g.ipa.empty();
}

bool isSpace(const std::string &ch) {
    return ch == " " || ch == "\t" || ch == "\n" || ch == "\r" || ch == "\xC2\xA0";
}

std::string lower(std::string s) {
    // Works byte by byte; taking each byte as unsigned char keeps those above 0x7F from reaching
    // std::tolower() as negative values, which it does not accept.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Appends a run, joining it to the last one when both are drawn alike.
void append(std::vector<GlossRun> &runs, GlossRun run) {
    // Both colour and background must match, so the tinted letter at the cursor stays a run of its
    // own between untinted neighbours.
    if (!runs.empty() && runs.back().color == run.color &&
        runs.back().background == run.background) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(std::move(run));
}

std::string orSpace(const std::string &s) {
    return s.empty() ? std::string(" ") : s;
}

bool isFocusWord(const std::string &word, const std::optional<std::string> &focus) {
    if (!focus || focus->empty())
        return false;
    // The focus may hold several words and one match is enough: "have been" marks both "Have" and
    // "been", whatever their case.
    std::istringstream pieces(lower(*focus));
    const std::string target = lower(word);
    for (std::string piece; pieces >> piece;)
        if (piece == target)
            return true;
    return false;
}

// The notes of a word column: each line that is on, hidden where the word has no note.
void fillNotes(GlossColumn &col, const WordGloss &row, const GlossLines &lines) {
    if (lines.pos) {
        col.pos = orSpace(row.pos);
        col.posShown = !row.pos.empty();
    }
    if (lines.meaning) {
        col.meaning = orSpace(row.meaningVi);
        col.meaningShown = !row.meaningVi.empty();
    }
    if (lines.ipa) {
        col.ipa = orSpace(row.ipa);
        col.ipaShown = !row.ipa.empty();
    }
}

// Blank hidden lines, so that a column without a word of its own lines up with its neighbours.
void blankNotes(GlossColumn &col, const GlossLines &lines) {
    if (lines.pos)
        col.pos = " ";
    if (lines.meaning)
        col.meaning = " ";
    if (lines.ipa)
        col.ipa = " ";
}

std::vector<GlossRun> flowRuns(const WordRange &w, const Chars &chars, const std::set<int> &bad,
                               int cursor, bool done, const qwcore::DisplayState &display) {
    std::vector<GlossRun> runs;
    // Typed letters are settled first, so the display settings touch just what is still to come; a
    // wrong letter at the cursor shows whatever they say. With the text shown, "cat" at cursor 1
    // gives a positive "c", a tinted "a" and a plain "t". With text, first letter and word length
    // all off, an untyped word shrinks to one ellipsis at its start, and a half-typed one shows
    // nothing of its rest.
    for (int i = w.start; i < w.end; ++i) {
        const std::string &ch = chars[size_t(i)];
        const std::optional<TokenColor> hintBg =
            i == cursor ? std::optional<TokenColor>(TokenColor{Token::accent, 0.22}) : std::nullopt;
        if (done || i < cursor)
            append(runs, {ch, bad.contains(i) ? Token::warning : Token::positive, std::nullopt});
        else if (i == cursor && bad.contains(i))
            append(runs, {ch, Token::danger, TokenColor{Token::danger, studyviews::kWrongTint}});
        else if (display.showText || (display.showFirstLetter && i == w.start))
            append(runs, {ch, Token::textSecondary, hintBg});
        else if (display.showWordLength)
            append(runs, {"_", Token::textSecondary, hintBg});
        else if (i == w.start)
            append(runs, {"\xE2\x80\xA6", Token::textSecondary, hintBg});
    }
    return runs;
}

} // namespace

bool hasSufficientGloss(int wordCount, const std::vector<WordGloss> &glosses) {
    if (wordCount <= 0)
        return false;
    const int considered = std::min<int>(wordCount, int(glosses.size()));
    const int noted = int(std::count_if(glosses.begin(), glosses.begin() + considered, hasNote));
    // Doubling avoids rounding half of an odd count: of 5 words, 2 noted give 4 >= 5 and fail, 3
    // give 6 >= 5 and pass. Words beyond the end of the glosses count as unnoted.
    return noted >= 1 && 2 * noted >= wordCount;
}

namespace {

std::optional<int> currentWordIn(const std::vector<WordRange> &words, int pos) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i].start <= pos && pos < words[i].end)
            return int(i);
    return std::nullopt;
}

std::optional<int> waitingSpaceIn(const Chars &chars, const std::vector<WordRange> &words,
                                  int pos) {
    if (pos < 0 || pos >= int(chars.size()) || !isSpace(chars[size_t(pos)]))
        return std::nullopt;
    // Written as i + 1 < size() because size() - 1 would wrap round without words. In "to be",
    // position 2 belongs to word 0; whitespace after the last word belongs to none.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].end <= pos && pos < words[i + 1].start)
            return int(i);
    return std::nullopt;
}

} // namespace

std::optional<int> currentWordIndex(const Chars &chars, int pos) {
    return currentWordIn(kqtyping::TypeText::wordRanges(chars), pos);
}

std::optional<int> waitingSpaceAfterWordIndex(const Chars &chars, int pos) {
    return waitingSpaceIn(chars, kqtyping::TypeText::wordRanges(chars), pos);
}

Chars cellChars(const std::vector<qwcore::CharCell> &cells) {
    Chars chars;
    chars.reserve(cells.size());
    for (const qwcore::CharCell &cell : cells) {
        // An empty cell still takes a place: skipping it would shift each later index against the
        // cursor and the bad set.
        if (cell.ch.empty()) {
            chars.emplace_back(" ");
            continue;
        }
        // The length of the first UTF-8 sequence.
        const auto lead = static_cast<unsigned char>(cell.ch[0]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        chars.push_back(cell.ch.substr(0, n));
    }
    return chars;
}

std::set<int> badCells(const std::vector<qwcore::CharCell> &cells) {
    std::set<int> bad;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].state == qwcore::SemanticCharState::typedFixed ||
            cells[i].state == qwcore::SemanticCharState::wrong)
            bad.insert(int(i));
    return bad;
}

std::vector<WordGloss> glossRows(const std::vector<WordRange> &words,
                                 const std::vector<WordGloss> &glosses) {
    std::vector<WordGloss> rows;
    rows.reserve(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        rows.push_back(i < glosses.size() ? glosses[i] : WordGloss{words[i].text, {}, {}, {}});
    return rows;
}

GlossLines glossLines(const std::vector<WordGloss> &rows, bool showPOS, bool showMeaning,
                      bool showIPA) {
    GlossLines lines;
    // A line is on when its setting is on and at least one row can fill it, so a line that would
    // be blank in each column takes no room.
    for (const WordGloss &g : rows) {
        lines.pos = lines.pos || (showPOS && !g.pos.empty());
        lines.meaning = lines.meaning || (showMeaning && !g.meaningVi.empty());
        lines.ipa = lines.ipa || (showIPA && !g.ipa.empty());
    }
    return lines;
}

std::vector<GlossRun> typedPrefix(const Chars &chars, int pos, const std::set<int> &bad) {
    std::vector<GlossRun> runs;
    // A position past the end stops at the last character, and a negative one gives no runs.
    const int n = std::min(pos, int(chars.size()));
    for (int i = 0; i < n; ++i)
        append(runs, {chars[size_t(i)], bad.contains(i) ? Token::warning : Token::positive,
                      std::nullopt});
    return runs;
}

GlossStage glossStage(int mastery) {
    if (mastery >= 5)
        return GlossStage::fruit;
    if (mastery == 4)
        return GlossStage::tree;
    return GlossStage::flow;
}

WordGlossModel wordGlossModel(const WordGlossInput &in) {
    WordGlossModel m;
    m.stage = glossStage(in.mastery);
    const Chars chars = cellChars(in.cells);
    const std::set<int> bad = badCells(in.cells);
    const int cursor = in.cursor;

    // This stage fills no columns and leaves typing unset; whoever reads the model has to use
    // prefix here.
    if (m.stage == GlossStage::fruit) {
        m.prefix = typedPrefix(chars, cursor, bad);
        m.cursorBar = !in.done;
        return m;
    }

    const auto words = kqtyping::TypeText::wordRanges(chars);
    if (m.stage == GlossStage::tree) {
        std::vector<WordRange> completed;
        for (const WordRange &w : words)
            if (w.end <= cursor)
                completed.push_back(w);
        // The finished words come from the front of the sentence, so their positions still match
        // the glosses. Their notes alone switch the lines on, without the half-the-words test of
        // the flow.
        const auto rows = glossRows(completed, in.glosses);
        m.lines = glossLines(rows, in.showPOS, in.showWordMeaning, in.showIPA);
        for (size_t i = 0; i < completed.size(); ++i) {
            GlossColumn col;
            col.id = "word-" + std::to_string(i);
            fillNotes(col, rows[i], m.lines);
            col.runs = {{completed[i].text, Token::positive, std::nullopt}};
            m.columns.push_back(std::move(col));
        }
        if (!in.done) {
            GlossColumn col;
            col.id = "current";
            blankNotes(col, m.lines);
            for (const WordRange &w : words)
                if (w.start <= cursor && cursor < w.end) {
                    std::string typed;
                    for (int i = w.start; i < std::min(w.end, cursor); ++i)
                        typed += chars[size_t(i)];
                    if (!typed.empty())
                        col.runs = {{typed, Token::positive, std::nullopt}};
                    break;
                }
            col.cursorBar = true;
            // Read before the push, so size() is the index the new column is about to get.
            m.typing = m.columns.size();
            m.columns.push_back(std::move(col));
        }
        return m;
    }

    const auto rows = glossRows(words, in.glosses);
    // There is one row for each word, bare where no gloss exists, so the test covers the whole
    // sentence. If it fails, the lines stay off and fillNotes() leaves the notes absent.
    if (hasSufficientGloss(int(words.size()), rows))
        m.lines = glossLines(rows, in.showPOS, in.showWordMeaning, in.showIPA);
    const auto current = currentWordIn(words, cursor);
    const auto waiting = waitingSpaceIn(chars, words, cursor);
    for (size_t i = 0; i < words.size(); ++i) {
        const int index = int(i);
        const bool isCurrent = !in.done && current == index;
        const bool isWaiting = !in.done && waiting == index;
        const bool focus = isFocusWord(words[i].text, in.grammarFocus);
        GlossColumn col;
        col.id = "word-" + std::to_string(i);
        fillNotes(col, rows[i], m.lines);
        col.posHighlighted = focus;
        col.runs = flowRuns(words[i], chars, bad, cursor, in.done, in.display);
        // Being current wins over the grammar focus for the underline; posHighlighted still marks
        // the focus then.
        if (isCurrent)
            col.underline = 0.8;
        else if (focus)
            col.underline = 0.55;
        col.currentBackground = isCurrent && in.compact;
        col.separator = i + 1 < words.size();
        col.separatorWaiting = col.separator && isWaiting;
        // While a word waits, the cursor stands on the space itself, so the bad set tells whether
        // that space was mistyped.
        col.separatorColor = isWaiting && bad.contains(cursor) ? Token::danger : Token::accent;
        // A word and the gap after it do not overlap, so at most one column claims typing.
        if (isCurrent || isWaiting)
            m.typing = i;
        m.columns.push_back(std::move(col));
    }
    return m;
}

} // namespace studyscreen

#pragma once

// Evaluation of the keys of one typing step: one or more segments typed character by character.
// For every key the kernel decides right or wrong, moves the cursor, fills punctuation, composes
// Vietnamese letters and records wrong positions and timing. A plain value with no clock: every
// time is the caller's milliseconds. No operation fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/levels.h"
#include "qw/study_records.h"
#include "qw/text.h"
#include "qw/typing_policy.h"

namespace qw {

// [start, end) in displayed characters of the segment.
using MarkSpan = std::pair<std::size_t, std::size_t>;

struct SegInput {
    std::string text;
    std::vector<MarkSpan> marks; // spans to highlight at the show-text hint

    SegInput() = default;
    SegInput(std::string t, std::vector<MarkSpan> m = {})
        : text(std::move(t)), marks(std::move(m)) {}
};

// One segment while and after it is typed.
struct SegState {
    std::optional<double> shown_at;
    std::optional<double> first_key_at;
    std::optional<double> last_key_at;
    std::string text; // normalization form C
    text::Chars graphemes;
    std::vector<MarkSpan> marks;
    std::vector<text::WordRange> words;
    std::set<std::size_t> wrong_positions;
    double typing_ms = 0;    // sum of gaps between this segment's keys, each at most 5 s
    double first_key_ms = 0; // first key at - shown at, 0 when never shown
    double max_gap_ms = 0;
    std::uint32_t errs = 0; // every wrong key, also repeated ones at one position
    bool skipped = false;
    bool done = false;

    std::size_t char_count() const { return graphemes.size(); }
};

struct KeyOutcome {
    enum class Kind : std::uint8_t {
        Accepted, // the key was taken
        Ignored,  // nothing happened, nothing counted
        Wrong,    // a wrong key was recorded, the cursor did not move on
        Edited,   // the composing text or word buffer changed without typing
    };
    Kind kind = Kind::Ignored;
    std::optional<std::string> word; // Accepted: the word just completed
    bool seg_done = false;           // Accepted: the segment is now done
    // Accepted under `advance_mark_bad`: the key was wrong and the cursor moved on anyway.
    bool wrong_key = false;

    static KeyOutcome accepted(std::optional<std::string> w, bool done) {
        return {Kind::Accepted, std::move(w), done};
    }
    static KeyOutcome ignored() { return {Kind::Ignored, std::nullopt, false}; }
    static KeyOutcome wrong() { return {Kind::Wrong, std::nullopt, false}; }
    static KeyOutcome edited() { return {Kind::Edited, std::nullopt, false}; }

    friend bool operator==(const KeyOutcome &, const KeyOutcome &) = default;
};

class TypingKernel {
public:
    TypingKernel(std::vector<SegInput> segs, TypingPolicy policy, HintLevel hint);
    static TypingKernel single(std::string_view text, TypingPolicy policy, HintLevel hint);

    void mark_shown(double now);
    // g: one typed character (one grapheme cluster).
    KeyOutcome key(std::string_view g, double now);
    // Clears the composing text, then one key per displayed character of text.
    std::vector<KeyOutcome> insert(std::string_view text, double now);
    KeyOutcome set_composing(std::string_view text);
    // Types the composing text.
    std::vector<KeyOutcome> commit(double now);
    // Takes back composing text or the Vietnamese word being composed; typed text stays.
    KeyOutcome backspace();
    void skip();
    void set_hint(HintLevel h);
    void advance();
    // The next key starts no pause.
    void rest();
    // A typed text that an operating-system Vietnamese input method may have changed.
    KeyOutcome ime_replace(std::string_view text, double now);

    std::vector<CharCell> cells() const;
    std::string next_key() const;
    MetricsSnapshot metrics(double now) const;
    // The current segment; once finished, the last one; an empty one when there is none.
    const SegState &seg() const;
    bool blocked() const;

    std::vector<SegState> segs;
    std::string word_buffer; // Vietnamese word composed so far
    std::string composing;   // uncommitted input-method text
    TypingPolicy policy;
    std::size_t seg_index = 0;
    std::size_t cursor = 0; // next character to type in the current segment
    double active_ms = 0;
    double last_key_at = 0; // 0: none
    std::uint32_t keys = 0;
    std::uint32_t ok = 0;
    std::uint32_t errs = 0;
    bool finished = false;
    HintLevel hint;

private:
    SegState &cur() { return segs[seg_index]; }
    bool vietnamese() const { return policy.lang == Lang::Vi; }
    ViMethod method() const { return policy.viMethod.value_or(ViMethod::Telex); }
    const text::WordRange *word_containing(std::size_t p) const;

    bool start(std::size_t i);
    bool auto_fill();
    KeyOutcome after_advance();
    KeyOutcome accept_one();
    KeyOutcome bad(std::size_t p);
    // advance_mark_bad: the cursor moves past the wrong position.
    KeyOutcome advance_past_bad(std::size_t p);
    void count_key(double now);
    KeyOutcome key_english(std::string_view g, bool keep_case);
    KeyOutcome key_vietnamese(std::string_view g);
};

} // namespace qw

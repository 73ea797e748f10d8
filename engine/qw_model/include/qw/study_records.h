#pragma once

// Records that a study session returns to the application: the typed line, the step state,
// what the step shows and the live metrics. Plain values; equality is field by field (texts
// byte for byte, floats numerically), which the runner uses to send only changed parts.
//
// JSON form (boundary form): an object with the field names below as keys, in declaration
// order; absent optional fields are left out; enumeration cases are their names as strings;
// MasteryStage and HintLevel are numbers. Reading requires every non-optional field.

#include "qw/json.h"
#include "qw/levels.h"
#include "qw/step_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// One compiled step of one item.
struct PlannedStep {
    StepKind kind = StepKind::Listen;
    std::optional<std::string> policy; // key into the typing policies; typing steps only
    HintLevel hint;                    // hint the step starts with
    std::uint8_t round = 0;            // 0-based penalty-copy round
    bool reads_on_show = false;        // speak the item when shown
    bool reads_on_done = false;        // speak the item when completed
    QuizOnWrong on_wrong = QuizOnWrong::None;
    bool inserted = false; // inserted by the quiz rule or by the wrong-clearing pass

    friend bool operator==(const PlannedStep &, const PlannedStep &) = default;
};

// What one displayed character means; the interface maps each to a theme colour.
enum class SemanticCharState : std::uint8_t {
    TypedOk,         // typed with no wrong key at this position
    TypedFixed,      // typed after a wrong key at this position
    Cursor,          // the next position to type
    Wrong,           // the next position, a wrong key pending
    Composing,       // uncommitted composing text
    HintFirstLetter, // not typed; first letter revealed
    HintMasked,      // not typed; shown as a placeholder
    Hidden,          // not typed and not shown
    Untyped,         // not typed, shown in full
};

template <> struct EnumNames<SemanticCharState> {
    static constexpr std::array<std::string_view, 9> names{
        "TypedOk",         "TypedFixed", "Cursor", "Wrong",  "Composing",
        "HintFirstLetter", "HintMasked", "Hidden", "Untyped"};
};

// One displayed character (one grapheme cluster).
struct CharCell {
    std::string ch;
    SemanticCharState state = SemanticCharState::Untyped;
    bool marked = false; // inside a marked span while the show-text hint is in force

    friend bool operator==(const CharCell &, const CharCell &) = default;
};

// The typing part, changing with each key.
struct TypingDelta {
    std::vector<CharCell> cells; // current segment of the active typing target
    std::uint32_t cursor = 0;    // index of the next cell to type
    std::string next_key;        // suggested ASCII key; empty when that hint is off
    bool done = false;           // target complete, or none

    friend bool operator==(const TypingDelta &, const TypingDelta &) = default;
};

// One quiz option. Before the answer `en` is empty and `ipa`, `is_correct` are absent.
struct QuizOptionView {
    std::uint32_t id = 0; // 1-based position
    std::string en;
    std::string vi;
    std::optional<std::string> ipa;
    std::optional<bool> is_correct;

    friend bool operator==(const QuizOptionView &, const QuizOptionView &) = default;
};

struct QuizView {
    std::string prompt; // English text of the item asked about
    std::vector<QuizOptionView> options;
    std::optional<std::uint32_t> chosen; // chosen option's id once answered

    friend bool operator==(const QuizView &, const QuizView &) = default;
};

// The step state, changing once per step.
struct PhaseState {
    std::uint32_t item_index = 0; // 0-based position in the current pass
    std::uint32_t item_count = 0;
    std::string item_ref; // empty when there is no item
    std::optional<PlannedStep> step;
    std::uint32_t step_index = 0;
    std::uint32_t step_count = 0;
    bool in_wrong_clear = false;
    MasteryStage stage; // 0 when there is no item
    std::string en;
    std::string vi;
    std::optional<std::string> ipa;
    std::optional<std::string> image;
    std::optional<QuizView> quiz; // while the step is a quiz
    bool finished = false;

    friend bool operator==(const PhaseState &, const PhaseState &) = default;
};

// What the current step shows.
struct DisplayState {
    std::string phase_key;
    HintLevel hint;
    bool show_text = false;
    bool show_first_letter = false;
    bool show_word_length = false;
    bool highlight_next_key = false;
    bool show_image = false;
    bool show_meaning = false;
    bool show_sentence_meaning = false;
    bool show_example = false;
    std::vector<std::string> audio_buttons; // such as "normal", "slow"
    std::string gloss_mode;                 // such as "full", "meaning_only", "hidden"

    friend bool operator==(const DisplayState &, const DisplayState &) = default;
};

// Live session metrics.
struct MetricsSnapshot {
    std::int32_t wpm = 0;
    std::int32_t raw_wpm = 0;
    std::int32_t acc = 0;
    std::int32_t keys = 0;
    std::int32_t ok = 0;
    std::int32_t errs = 0;
    double active_ms = 0;

    friend bool operator==(const MetricsSnapshot &, const MetricsSnapshot &) = default;
};

QW_JSON_RECORD(PlannedStep)
QW_JSON_RECORD(CharCell)
QW_JSON_RECORD(TypingDelta)
QW_JSON_RECORD(QuizOptionView)
QW_JSON_RECORD(QuizView)
QW_JSON_RECORD(PhaseState)
QW_JSON_RECORD(DisplayState)
QW_JSON_RECORD(MetricsSnapshot)

} // namespace qw

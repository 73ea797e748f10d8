/*
 * Declares the value records that pass between a study session and its engine in both directions:
 * replies read from JSON, and input events written to it. A receiver starts from a StepSnapshot,
 * which carries the complete state, and then follows StepTransitionOutput values, which carry just
 * the parts that are set plus a list of effects to carry out. The from_json overloads are found by
 * argument-dependent lookup, so they must stay in this namespace beside their types. The defaulted
 * comparisons let a receiver tell a changed part from a repeated one.
 */
#pragma once
// The study engine's boundary records and enumerations, decoded from the JSON text the engine
// hands out. Decoding throws nlohmann::json::exception on a reply that does not fit.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qwcore {

using HintLevel = std::uint8_t;
using MasteryStage = std::uint8_t;

enum class StepKind : std::uint8_t { listen, typeEn, typeVi, typeBilingual, quiz, selfRate };
enum class QuizOnWrong : std::uint8_t { none, insertRetypeEn };
// A cell in the wrong state carries the character that was expected, not the key that was typed. A
// composing cell holds unfinished input, so it cannot be matched against the text.
enum class SemanticCharState : std::uint8_t {
    typedOk,
    typedFixed,
    cursor,
    wrong,
    composing,
    hintFirstLetter,
    hintMasked,
    hidden,
    untyped,
};
enum class FocusTarget : std::uint8_t { typingField, quizOptions, selfRate, none };
enum class SfxKind : std::uint8_t { keyClick, correct, wrong };
enum class UiFeedback : std::uint8_t { shake, pop };

// Typing kinds: the English, Vietnamese and bilingual typing steps.
bool isTyping(StepKind kind);
// The case name as the application writes it ("typeEn").
std::string stepKindName(StepKind kind);

struct PlannedStep {
    StepKind kind = StepKind::listen;
    std::optional<std::string> policy;
    HintLevel hint = 0;
    std::uint8_t round = 0;
    bool readsOnShow = false;
    bool readsOnDone = false;
    QuizOnWrong onWrong = QuizOnWrong::none;
    bool inserted = false;
    bool operator==(const PlannedStep &) const = default;
};

// ch is a string because one displayed character can take several UTF-8 bytes, as "đ" takes two. A
// masked cell holds "_" here, so "_" must not be taken for the character to type.
struct CharCell {
    std::string ch;
    SemanticCharState state = SemanticCharState::untyped;
    bool marked = false;
    bool operator==(const CharCell &) const = default;
};

// Despite the name, this replaces the whole typing state: the receiver swaps in all the cells
// instead of patching single ones. cursor can lie at or past cells.size(), where no character is
// awaited, so compare it with the size before indexing.
struct TypingDelta {
    std::vector<CharCell> cells;
    std::uint32_t cursor = 0;
    std::string nextKey;
    bool done = false;
    bool operator==(const TypingDelta &) const = default;
};

struct QuizOptionView {
    std::uint32_t id = 0;
    std::string en;
    std::string vi;
    std::optional<std::string> ipa;
    // Three-valued: unset is not the same as a known false.
    std::optional<bool> isCorrect;
    bool operator==(const QuizOptionView &) const = default;
};

struct QuizView {
    std::string prompt;
    std::vector<QuizOptionView> options;
    std::optional<std::uint32_t> chosen;
    bool operator==(const QuizView &) const = default;
};

struct PhaseState {
    std::uint32_t itemIndex = 0;
    std::uint32_t itemCount = 0;
    std::string itemRef;
    // Can be unset, so test it before reading the kind; StudyStore::typedText then falls back to
    // English typing.
    std::optional<PlannedStep> step;
    std::uint32_t stepIndex = 0;
    std::uint32_t stepCount = 0;
    bool inWrongClear = false;
    MasteryStage stage = 0;
    std::string en;
    std::string vi;
    std::optional<std::string> ipa;
    std::optional<std::string> image;
    std::optional<QuizView> quiz;
    // StudyStore copies this into its own finished flag when a changed phase arrives, and that
    // flag stops further input from reaching the session.
    bool finished = false;
    bool operator==(const PhaseState &) const = default;
};

struct DisplayState {
    std::string phaseKey;
    HintLevel hint = 0;
    bool showText = false;
    bool showFirstLetter = false;
    bool showWordLength = false;
    bool highlightNextKey = false;
    bool showImage = false;
    bool showMeaning = false;
    bool showSentenceMeaning = false;
    bool showExample = false;
    std::vector<std::string> audioButtons;
    std::string glossMode;
    bool operator==(const DisplayState &) const = default;
};

// speedMeasured() needs both of its conditions. The limit is 0.03 * 60000 = 1800 ms, so 1500 ms at
// wpm 40 gives false, 2000 ms at wpm 0 gives false, and 2000 ms at wpm 40 gives true.
struct MetricsSnapshot {
    std::int32_t wpm = 0;
    std::int32_t rawWpm = 0;
    std::int32_t acc = 0;
    std::int32_t keys = 0;
    std::int32_t ok = 0;
    std::int32_t errs = 0;
    double activeMs = 0;
    // The engine measures a speed only past 0.03 minutes of typing; before that its wpm of 0 is
    // no speed at all, and so is a wpm of 0 after it (no word typed right), as in a stored round.
    bool speedMeasured() const { return activeMs > 0.03 * 60000 && wpm > 0; }
    bool operator==(const MetricsSnapshot &) const = default;
};

// The optional fields keep "not given" apart from a real 0 or false: an unset quizCorrect is not a
// wrong answer.
struct AttemptRecord {
    std::string itemRef;
    StepKind step = StepKind::listen;
    double atMs = 0;
    HintLevel hint = 0;
    std::int32_t errs = 0;
    bool skipped = false;
    std::int32_t charCount = 0;
    double typingMs = 0;
    double firstKeyMs = 0;
    double maxGapMs = 0;
    std::string configVersion;
    std::optional<std::string> grade;
    std::optional<bool> quizCorrect;
    std::optional<std::uint8_t> selfRate;
    std::optional<MasteryStage> manualStage;
    std::string device;
    bool operator==(const AttemptRecord &) const = default;
};

// One effect, held by value as one of a closed set of alternatives. EffectRunner::run and
// StudyStore::apply test the types one after another, so the compiler does not report a new
// alternative that neither of them handles.
struct StudyEffect {
    struct PlayAudio {
        std::string itemRef;
        std::string text;
        float rate = 1.0f;
        bool operator==(const PlayAudio &) const = default;
    };
    struct Sfx {
        SfxKind kind = SfxKind::keyClick;
        bool operator==(const Sfx &) const = default;
    };
    struct Feedback {
        UiFeedback kind = UiFeedback::shake;
        bool operator==(const Feedback &) const = default;
    };
    struct CancelPending {
        bool operator==(const CancelPending &) const = default;
    };
    struct PersistAttempt {
        AttemptRecord record;
        bool operator==(const PersistAttempt &) const = default;
    };
    struct MasteryChanged {
        std::string itemRef;
        MasteryStage from = 0;
        MasteryStage to = 0;
        bool manual = false;
        bool operator==(const MasteryChanged &) const = default;
    };
    struct Focus {
        FocusTarget target = FocusTarget::none;
        bool operator==(const Focus &) const = default;
    };
    struct SessionFinished {
        bool operator==(const SessionFinished &) const = default;
    };
    struct ExitRequested {
        bool operator==(const ExitRequested &) const = default;
    };
    using Value = std::variant<PlayAudio, Sfx, Feedback, CancelPending, PersistAttempt,
                               MasteryChanged, Focus, SessionFinished, ExitRequested>;
    // A default-built effect is not a no-op: when run, CancelPending drops the speech that earlier
    // lists scheduled and stops the audio.
    Value value{CancelPending{}};
    bool operator==(const StudyEffect &) const = default;
};

// An unset part means "keep what you have". The order of effects matters: a mastery change picks
// up the attempt persisted before it, and an exit request suppresses the readings listed after it.
struct StepTransitionOutput {
    std::optional<TypingDelta> typing;
    std::optional<PhaseState> phase;
    std::optional<DisplayState> display;
    std::optional<MetricsSnapshot> metrics;
    std::vector<StudyEffect> effects;
    bool operator==(const StepTransitionOutput &) const = default;
};

// Unlike in StepTransitionOutput, each state part is present, so this can fill a receiver that
// holds nothing yet.
struct StepSnapshot {
    TypingDelta typing;
    PhaseState phase;
    DisplayState display;
    MetricsSnapshot metrics;
    std::string configVersion;
    bool operator==(const StepSnapshot &) const = default;
};

struct ShortcutCmd {
    enum class Type : std::uint8_t {
        listen,
        skip,
        exit,
        hint,
        manualMastery,
        choose,
        toggleMeaning
    };
    Type type = Type::listen;
    std::uint8_t value = 0; // payload of hint, manualMastery and choose
    bool operator==(const ShortcutCmd &) const = default;
};

// Only the payload that belongs to type carries meaning; the rest keeps its defaults. Both
// factories fill the aggregate by position, so they depend on the field order type, text,
// shortcut.
struct InputEvent {
    enum class Type : std::uint8_t { char_, backspace, insert, composing, commit, shortcut };
    Type type = Type::commit;
    std::string text; // payload of char_, insert and composing
    ShortcutCmd shortcut;
    static InputEvent character(std::string s) { return {Type::char_, std::move(s), {}}; }
    static InputEvent command(ShortcutCmd c) { return {Type::shortcut, {}, c}; }
    bool operator==(const InputEvent &) const = default;
};

// Readers of the engine's JSON forms (records with the engine's field names, cases by name).
void from_json(const nlohmann::json &j, PlannedStep &v);
void from_json(const nlohmann::json &j, CharCell &v);
void from_json(const nlohmann::json &j, TypingDelta &v);
void from_json(const nlohmann::json &j, QuizOptionView &v);
void from_json(const nlohmann::json &j, QuizView &v);
void from_json(const nlohmann::json &j, PhaseState &v);
void from_json(const nlohmann::json &j, DisplayState &v);
void from_json(const nlohmann::json &j, MetricsSnapshot &v);
void from_json(const nlohmann::json &j, AttemptRecord &v);
void from_json(const nlohmann::json &j, StudyEffect &v);
void from_json(const nlohmann::json &j, StepTransitionOutput &v);
void from_json(const nlohmann::json &j, StepSnapshot &v);

// The engine's JSON text of an input event.
std::string inputEventJson(const InputEvent &event);

} // namespace qwcore

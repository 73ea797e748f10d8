#pragma once

// The state machine of one study session.
//
// Contract for callers (the C interface wraps one runner per session handle):
// - Create with `create` (from JSON texts) or the constructor (from read documents). Creation
//   plans every item once, enters the first step and computes `initial_output()`, which never
//   changes afterwards. `create` throws CoreError json when the lesson or memory text does not
//   read; apart from the time check below, nothing else throws.
// - Drive it with `send(event, now_ms)`, one input event at a time. Every call returns a
//   StepTransitionOutput that carries only the parts (typing, phase, display, metrics) that
//   differ from the last output, and the effects in the order they must be carried out. No
//   event is an error: an event that does not apply gives an output with no effects. Once the
//   session has finished or the learner has exited, every `send` gives an empty output.
// - The runner has no clock, threads or I/O; every time is the caller's milliseconds since
//   1970. A time that is not a finite number is refused with CoreError json before anything
//   changes (creation, `send`); `pending_attempts` stamps each turn at its last key instead.
//   Finite times are limited to the records' range (record_time.h), and the turns of a session
//   never step out of it.
// - It is not thread-safe: one caller at a time (the session handle holds a lock). The
//   configuration is shared and immutable.
// - Read-only queries (`snapshot`, `pending_attempts`, `bilingual_rows`, `memory_json`, ...)
//   never change what the next `send` returns.

#include "qw/config_resolver.h"
#include "qw/input_event.h"
#include "qw/kernels.h"
#include "qw/lesson_doc.h"
#include "qw/live_metrics.h"
#include "qw/memory.h"
#include "qw/planner.h"
#include "qw/step_output.h"
#include "qw/typing_kernel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qw {

// What a session is made of, beside its configuration and the time.
struct SessionInput {
    LessonDocument document;
    std::string device;    // copied into every attempt record
    MemoryDocument memory; // item reference -> memory record
    double baseline_cpm = 0;
    std::uint64_t seed = 0; // seeds planning and quiz shuffles
};

// The step's phase key and the learner's overrides, which hold until another step is entered.
struct DisplayPolicyState {
    std::string phase_key;
    std::optional<HintLevel> hint_override;
    std::optional<bool> meaning_override;

    // A different key clears both overrides; the same key changes nothing.
    void enter(std::string key);
};

class StepRunner {
public:
    // `config` must not be null.
    StepRunner(std::shared_ptr<const SessionConfigSnapshot> config, SessionInput input,
               double now_ms);

    // Reads the lesson document and the memory document (empty or blank text: nothing learnt
    // yet) and creates the session. Throws CoreError json when either does not read.
    static StepRunner create(std::shared_ptr<const SessionConfigSnapshot> config,
                             std::string_view lesson_json, std::string_view memory_json,
                             double baseline_cpm, std::string device, std::uint64_t seed,
                             double now_ms);

    // ---- What the session handle offers ----

    // Every turn recorded so far, in order.
    const std::vector<AttemptRecord> &attempts() const { return attempts_; }
    // Current baseline speed in characters per minute (grading updates it).
    double baseline_cpm() const { return baseline_; }
    // One row of cells per part of a bilingual step, in part order; empty for other steps.
    std::vector<std::vector<CharCell>> bilingual_rows() const;
    const std::string &config_version() const { return config_->version(); }
    // Ended normally; `Exit` does not set it.
    bool finished() const { return finished_; }
    bool exited() const { return exited_; }
    // The output of creation; the same value for the whole session.
    const StepTransitionOutput &initial_output() const { return initial_; }
    // The memory document in canonical form (keys in byte order); empty text if writing fails.
    std::string memory_json() const;
    // The turns of the step being typed, not persisted; changes nothing. At a time that is not a
    // finite number each turn carries the time of its last key.
    std::vector<AttemptRecord> pending_attempts(double now_ms) const;
    StepTransitionOutput send(const InputEvent &event, double now_ms);
    // The full state now; does not affect which parts the next output carries.
    StepSnapshot snapshot() const;

    // ---- Views and state, for tests and tools ----

    PhaseState phase_state() const;
    DisplayState display_state() const;
    TypingDelta typing_delta() const;
    MetricsSnapshot metrics() const { return live_.snapshot(); }

    const MemoryDocument &memory() const { return memory_; }
    const LessonDocument &document() const { return doc_; }
    // Index into the document of the current item; none past the end of the pass.
    std::optional<std::size_t> item_index() const;
    const Item *item() const;
    const PlannedStep *current_step() const;
    const std::vector<PlannedStep> &plan(std::size_t i) const { return plans_.at(i); }
    const std::vector<std::size_t> &wrong_queue() const { return wrong_queue_; }
    bool in_wrong_clear() const { return in_wrong_clear_; }
    // The item's stage from the memory document; 0 without a record.
    MasteryStage stage_of(const std::string &item_ref) const;

private:
    struct ListenState {};
    using Active = std::variant<std::monostate, ListenState, TypingKernel, BilingualKernel,
                                QuizKernel, SelfRateKernel>;

    // One finished segment with the policy of the kernel that typed it.
    struct TakenSeg {
        SegState seg;
        Lang lang = Lang::En;
        bool record_mastery = false;
    };

    using Effects = std::vector<StudyEffect>;

    // Step sequence.
    void load_item();
    void enter_step(Effects &fx, double now_ms);
    // Builds the step's active state; true when the step is complete as soon as it is built.
    bool build_active(Effects &fx, double now_ms);
    void next_step(Effects &fx, double now_ms);
    // Moves the indices one step on; false when the session finished.
    bool advance_indices(Effects &fx);
    void finish_session(Effects &fx);
    std::string phase_key() const;

    // Turn bookkeeping.
    void persist(AttemptRecord record, Effects &fx);
    void set_stage(const std::string &item_ref, MasteryStage before, bool manual, Effects &fx);
    HintLevel effective_hint() const;
    const TypingPolicy &step_policy(const std::optional<std::string> &name) const;
    const TypingPolicy &policy(std::string_view name) const;
    static StudyEffect play(const Item &item, float rate);

    // Events.
    void on_typing(const InputEvent &event, Effects &fx, double now_ms);
    void on_command(const ShortcutCmd &cmd, Effects &fx, double now_ms);
    std::vector<TakenSeg> take_segs();
    void complete_typing(std::vector<TakenSeg> segs, bool skipped, Effects &fx, double now_ms);
    void quiz_answer(bool correct, Effects &fx, double now_ms);
    AttemptRecord record_for(const Item &item, const PlannedStep &step, const SegState &seg,
                             Lang lang, bool skipped, double now_ms,
                             std::optional<std::string> grade) const;
    AttemptRecord bare_record(const Item &item, StepKind kind, double now_ms) const;

    // Views.
    TypingDelta typing_delta(const DisplayState &display) const;
    const TypingKernel *shown_kernel() const;
    StepTransitionOutput output(Effects fx);

    std::shared_ptr<const SessionConfigSnapshot> config_;
    StudyPlanCompiler compiler_;
    std::uint64_t seed_ = 0;
    LessonDocument doc_;
    std::vector<Item> pool_;
    std::string device_;
    MemoryDocument memory_;
    double baseline_ = 0;
    std::vector<std::vector<PlannedStep>> plans_;
    std::vector<std::size_t> order_;
    std::vector<std::size_t> wrong_queue_;
    bool in_wrong_clear_ = false;
    std::size_t position_ = 0;
    std::vector<PlannedStep> steps_;
    std::size_t step_index_ = 0;
    Active active_;
    DisplayPolicyState display_policy_;
    HintLevel turn_hint_;
    std::uint32_t listen_count_ = 0;
    LiveMetricsCache live_;
    std::optional<TypingDelta> last_typing_;
    std::optional<PhaseState> last_phase_;
    std::optional<DisplayState> last_display_;
    std::optional<MetricsSnapshot> last_metrics_;
    std::vector<AttemptRecord> attempts_;
    double last_attempt_ms_;
    bool finished_ = false;
    bool exited_ = false;
    StepTransitionOutput initial_;
};

} // namespace qw

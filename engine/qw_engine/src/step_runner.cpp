// Session creation, the step sequence (entering a step, moving on, the wrong-clearing pass,
// finishing) and the bookkeeping every turn shares.

#include "qw/step_runner.h"

#include "qw/core_error.h"
#include "qw/record_time.h"
#include "qw/rng.h"
#include "qw/white_space.h"

#include <cmath>
#include <limits>
#include <utility>

namespace qw {

namespace {

// Quiz options are shuffled with their own stream, apart from planning's.
constexpr std::uint64_t kQuizSeedSalt = 0x5157495a;

} // namespace

// Overrides last for one phase: entering the same key again keeps them, and a new key clears both.
void DisplayPolicyState::enter(std::string key) {
    if (key == phase_key)
        return;
    phase_key = std::move(key);
    hint_override.reset();
    meaning_override.reset();
}

// compiler_ is built from config_, because the parameter has been moved from by then; this needs
// config_ to be declared before compiler_ in the class. The start value of minus infinity lets the
// first record keep its own finite time.
StepRunner::StepRunner(std::shared_ptr<const SessionConfigSnapshot> config, SessionInput input,
                       double now_ms)
    : config_(std::move(config)), compiler_(config_, input.seed), seed_(input.seed),
      doc_(std::move(input.document)), device_(std::move(input.device)),
      memory_(std::move(input.memory)), baseline_(input.baseline_cpm), turn_hint_(HintLevel(0)),
      last_attempt_ms_(-std::numeric_limits<double>::infinity()) {
    now_ms = checked_record_time(now_ms);
    pool_ = quiz_pool(doc_);
    // Plans are fixed for the session: later stage changes never recompile them.
    plans_.reserve(doc_.items.size());
    for (std::size_t i = 0; i < doc_.items.size(); ++i) {
        const Item &it = doc_.items[i];
        plans_.push_back(
            compiler_.compile(it.itemRef, doc_.skill, stage_of(it.itemRef), pool_.size()));
        // An item with an empty plan stays out of order_, so it is neither shown nor counted.
        // plans_ still has one entry per document item, and order_ holds indexes into both: plans
        // of 2, 0 and 3 steps give an order_ of 0, 2.
        if (!plans_.back().empty())
            order_.push_back(i);
    }

    Effects fx;
    // With nothing to practise the session starts out finished, and the first output already
    // carries SessionFinished.
    if (!order_.empty()) {
        load_item();
        enter_step(fx, now_ms);
    } else {
        finish_session(fx);
    }
    // Nothing has been sent yet, so this output holds all the parts and becomes the base that
    // later outputs are compared with.
    initial_ = output(std::move(fx));
}

StepRunner StepRunner::create(std::shared_ptr<const SessionConfigSnapshot> config,
                              std::string_view lesson_json, std::string_view memory_json,
                              double baseline_cpm, std::string device, std::uint64_t seed,
                              double now_ms) {
    SessionInput in;
    in.document = read_lesson_document(lesson_json);
    // Blank memory text means a learner with no history and is not handed to the parser.
    if (!trim_white_space(memory_json).empty())
        in.memory = read_memory_document(memory_json);
    in.device = std::move(device);
    in.baseline_cpm = baseline_cpm;
    in.seed = seed;
    return StepRunner(std::move(config), std::move(in), now_ms);
}

// A failure while writing, running out of memory included, reaches the caller as an empty string
// and not as an exception.
std::string StepRunner::memory_json() const {
    try {
        return write_memory_document(memory_);
    } catch (...) {
        return {};
    }
}

// ---- Where the session stands ----

std::optional<std::size_t> StepRunner::item_index() const {
    // position_ counts within the list of the current pass, and both lists hold indexes into
    // doc_.items. With order_ holding 0, 2 and position_ at 1 the result is 2.
    const auto &list = in_wrong_clear_ ? wrong_queue_ : order_;
    if (position_ >= list.size())
        return std::nullopt;
    return list[position_];
}

const Item *StepRunner::item() const {
    auto i = item_index();
    return i ? &doc_.items[*i] : nullptr;
}

// The pointer goes into steps_, so it is stale after load_item(), an inserted step or
// finish_session().
const PlannedStep *StepRunner::current_step() const {
    return step_index_ < steps_.size() ? &steps_[step_index_] : nullptr;
}

// An unknown item reads as the default stage and gets no entry, unlike a lookup with memory_[].
MasteryStage StepRunner::stage_of(const std::string &item_ref) const {
    auto it = memory_.find(item_ref);
    return it == memory_.end() ? MasteryStage() : it->second.stage();
}

// The learner's override comes first, then the step's own hint, then 3 when there is no step.
HintLevel StepRunner::effective_hint() const {
    if (display_policy_.hint_override)
        return *display_policy_.hint_override;
    if (const PlannedStep *s = current_step())
        return s->hint;
    return HintLevel(3);
}

// An unknown name falls back to "en_default", whichever language was asked for. The reference
// points into the configuration or at a static object, so it outlives the call.
const TypingPolicy &StepRunner::policy(std::string_view name) const {
    const auto &policies = config_->config().typingPolicies;
    auto it = policies.find(std::string(name));
    if (it == policies.end())
        it = policies.find("en_default");
    if (it == policies.end()) {
        // Validation guarantees "en_default"; this only keeps a broken configuration from
        // crashing the session.
        static const TypingPolicy fallback;
        return fallback;
    }
    return it->second;
}

const TypingPolicy &StepRunner::step_policy(const std::optional<std::string> &name) const {
    return policy(name ? std::string_view(*name) : std::string_view("en_default"));
}

StudyEffect StepRunner::play(const Item &item, float rate) {
    return StudyEffect::PlayAudio{item.itemRef, item.en, rate};
}

// Position 2, step 1 of 4 in the main pass gives 0:2:1:4. The leading flag keeps the first item of
// the clearing pass apart from the first item of the main one.
std::string StepRunner::phase_key() const {
    std::string k;
    k.reserve(16);
    k += in_wrong_clear_ ? '1' : '0';
    k += ':';
    k += std::to_string(position_);
    k += ':';
    k += std::to_string(step_index_);
    k += ':';
    k += std::to_string(steps_.size());
    return k;
}

// ---- Step sequence ----

void StepRunner::load_item() {
    const Item *it = item();
    if (!it) {
        steps_.clear();
        return;
    }
    // The clearing step uses the stage the item has now, while main-pass steps come from the plan
    // fixed at the start. The plan is copied, so steps inserted during the session do not alter
    // it.
    if (in_wrong_clear_)
        steps_.assign(1, compiler_.wrong_clear_step(stage_of(it->itemRef)));
    else
        steps_ = plans_[*item_index()];
}

// Returns once a step is waiting for input or the session has finished.
void StepRunner::enter_step(Effects &fx, double now_ms) {
    // A step that is complete as soon as it is built is passed without a record; loop rather
    // than recurse, so a long run of such steps cannot exhaust the stack.
    while (build_active(fx, now_ms)) {
        if (!advance_indices(fx))
            return;
    }
}

// Returns true when the new step has nothing left to type, which tells enter_step() to pass over
// it. Without an item or step it returns false, so that loop ends.
bool StepRunner::build_active(Effects &fx, double now_ms) {
    fx.emplace_back(StudyEffect::CancelPending{});
    live_.forget_last_key();
    listen_count_ = 0;
    // The phase is entered before the hint is read, so an override from the previous step is
    // cleared and cannot leak into turn_hint_.
    display_policy_.enter(phase_key());
    turn_hint_ = effective_hint();

    const Item *it = item();
    const PlannedStep *step = current_step();
    if (!it || !step) {
        active_ = std::monostate{};
        return false;
    }

    FocusTarget target = FocusTarget::TypingField;
    bool done_at_once = false;
    switch (step->kind) {
    case StepKind::Listen:
        active_ = ListenState{};
        target = FocusTarget::None;
        break;
    case StepKind::TypeEn: {
        TypingKernel k({english_segment(*it)}, step_policy(step->policy), turn_hint_);
        k.mark_shown(now_ms);
        done_at_once = k.finished;
        active_ = std::move(k);
        break;
    }
    case StepKind::TypeVi: {
        TypingKernel k({SegInput(it->vi)}, step_policy(step->policy), turn_hint_);
        k.mark_shown(now_ms);
        done_at_once = k.finished;
        active_ = std::move(k);
        break;
    }
    case StepKind::TypeBilingual: {
        // A skill without a pipeline falls back to Vietnamese first.
        const Pipeline *p = config_->config().pipeline_for(doc_.skill);
        BilingualKernel b(*it, p ? p->bilingualOrder : BilingualOrder::ViFirst,
                          step_policy(step->policy), policy("vi_default"), turn_hint_);
        if (TypingKernel *part = b.current_mut())
            part->mark_shown(now_ms);
        done_at_once = b.done();
        active_ = std::move(b);
        break;
    }
    case StepKind::Quiz: {
        // The step index is part of the key, so two quizzes of one item draw from different
        // streams, while the same seed repeats both. Step 2 of an item "a" uses "a#2".
        std::string key = it->itemRef;
        key += '#';
        key += std::to_string(step_index_);
        active_ = QuizKernel(*it, pool_, config_->config().evaluation.quizOptionCount,
                             Rng::for_item(seed_ ^ kQuizSeedSalt, key));
        target = FocusTarget::QuizOptions;
        break;
    }
    case StepKind::SelfRate:
        active_ = SelfRateKernel{};
        target = FocusTarget::SelfRate;
        break;
    }

    // A listen step plays even when it does not ask for reading on show, and one that does ask
    // still plays just once.
    if (step->kind == StepKind::Listen || step->reads_on_show)
        fx.push_back(play(*it, 1.0f));
    fx.emplace_back(StudyEffect::Focus{target});
    return done_at_once;
}

// Moves to the next step, then the next item, then the wrong-clearing pass. It returns false
// exactly when it has finished the session, and callers must not build a step after that. Steps
// are reloaded only on a change of item, so a correction inserted after a quiz survives until it
// is reached.
bool StepRunner::advance_indices(Effects &fx) {
    ++step_index_;
    if (step_index_ >= steps_.size()) {
        step_index_ = 0;
        ++position_;
        if (in_wrong_clear_) {
            if (position_ >= wrong_queue_.size()) {
                finish_session(fx);
                return false;
            }
        } else if (position_ >= order_.size()) {
            if (wrong_queue_.empty()) {
                finish_session(fx);
                return false;
            }
            in_wrong_clear_ = true;
            // The position starts over because it now counts within wrong_queue_.
            position_ = 0;
        }
        load_item();
    }
    return true;
}

void StepRunner::next_step(Effects &fx, double now_ms) {
    if (advance_indices(fx))
        enter_step(fx, now_ms);
}

// Clearing steps_ makes current_step() return null, so later views show no step.
void StepRunner::finish_session(Effects &fx) {
    finished_ = true;
    active_ = std::monostate{};
    steps_.clear();
    fx.emplace_back(StudyEffect::CancelPending{});
    fx.emplace_back(StudyEffect::SessionFinished{});
}

// ---- Turn bookkeeping ----

void StepRunner::persist(AttemptRecord record, Effects &fx) {
    // Turns of one session get strictly increasing times, so no two share a merge key.
    if (!(record.at_ms > last_attempt_ms_))
        record.at_ms = next_record_time(last_attempt_ms_);
    // Segments completed by one key arrive with the same time: the first keeps it, and each later
    // one is stamped just past the record before it.
    last_attempt_ms_ = record.at_ms;
    attempts_.push_back(record);
    fx.emplace_back(StudyEffect::PersistAttempt{std::move(record)});
}

// Stores nothing itself. The caller reads the old stage, changes memory_ and then calls this,
// which emits an effect only if the two stages differ.
void StepRunner::set_stage(const std::string &item_ref, MasteryStage before, bool manual,
                           Effects &fx) {
    MasteryStage now = stage_of(item_ref);
    if (now != before)
        fx.emplace_back(StudyEffect::MasteryChanged{item_ref, before, now, manual});
}

} // namespace qw

// Input events: typing into the step's kernel, shortcut commands, quiz answers, self-ratings,
// completing a typed step with its grading and records, and the turns of a half-typed step.

#include "qw/step_runner.h"

#include "qw/grading.h"
#include "qw/record_time.h"
#include "qw/saturating.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qw {

// Once the session is finished or exited the event changes nothing, but an output with no effects
// is still returned.
StepTransitionOutput StepRunner::send(const InputEvent &event, double now_ms) {
    now_ms = checked_record_time(now_ms);
    Effects fx;
    if (!finished_ && !exited_) {
        if (event.type == InputEvent::Type::Shortcut)
            on_command(event.shortcut, fx, now_ms);
        else
            on_typing(event, fx, now_ms);
    }
    return output(std::move(fx));
}

// ---- Typing ----

void StepRunner::on_typing(const InputEvent &event, Effects &fx, double now_ms) {
    auto *tk = std::get_if<TypingKernel>(&active_);
    auto *bk = std::get_if<BilingualKernel>(&active_);
    // In a bilingual step the event goes to the part being typed. A null kernel means that nothing
    // on screen takes typing.
    TypingKernel *k = tk ? tk : bk ? bk->current_mut() : nullptr;
    if (!k) {
        if (event.type != InputEvent::Type::Commit)
            return;
        // Enter continues a listen step and an answered quiz.
        const auto *q = std::get_if<QuizKernel>(&active_);
        if (std::holds_alternative<ListenState>(active_) || (q && q->answered()))
            next_step(fx, now_ms);
        return;
    }

    // The policy of the part that received the event, before it may move on.
    const bool count_wpm = k->policy.countWpm;
    std::vector<KeyOutcome> outcomes;
    switch (event.type) {
    case InputEvent::Type::Char:
        outcomes.push_back(k->key(event.text, now_ms));
        break;
    case InputEvent::Type::Insert:
        outcomes = k->insert(event.text, now_ms);
        break;
    case InputEvent::Type::Composing:
        outcomes.push_back(k->set_composing(event.text));
        break;
    case InputEvent::Type::Backspace:
        outcomes.push_back(k->backspace());
        break;
    case InputEvent::Type::Commit:
        outcomes = k->commit(now_ms);
        break;
    // send() routes shortcuts to on_command() before this point.
    case InputEvent::Type::Shortcut:
        return;
    }

    // A plain typing kernel is advanced here, after an accepted key that ended its segment. A
    // bilingual kernel is handed each outcome and handles the move itself.
    if (tk) {
        for (const KeyOutcome &o : outcomes)
            if (o.kind == KeyOutcome::Kind::Accepted && o.seg_done)
                tk->advance();
    } else {
        for (const KeyOutcome &o : outcomes)
            bk->after(o);
        // The outcomes may have moved on to another part, so the one that is current now is
        // marked, not the one that took the event.
        if (TypingKernel *part = bk->current_mut())
            part->mark_shown(now_ms);
    }

    // Counts and effects go by outcome, not by event. Text inserted at once that yields five
    // accepted outcomes counts five keys at the same time, and the four gaps between them add 0 to
    // the active time.
    for (const KeyOutcome &o : outcomes) {
        if (o.kind == KeyOutcome::Kind::Accepted) {
            // A wrong key that moved on still counts as wrong.
            if (count_wpm)
                live_.on_key(!o.wrong_key, now_ms);
            fx.emplace_back(StudyEffect::Sfx{SfxKind::KeyClick});
        } else if (o.kind == KeyOutcome::Kind::Wrong) {
            if (count_wpm)
                live_.on_key(false, now_ms);
            fx.emplace_back(StudyEffect::Sfx{SfxKind::Wrong});
            fx.emplace_back(StudyEffect::Feedback{UiFeedback::Shake});
        }
    }

    // Has to come last: take_segs() empties active_, after which tk, bk and k point at destroyed
    // kernels.
    if ((tk && tk->finished) || (bk && bk->done()))
        complete_typing(take_segs(), false, fx, now_ms);
}

// Leaves active_ empty, so a second call returns nothing. Each segment carries the language and
// mastery flag of its part, because the policy they come from goes away with the kernel.
std::vector<StepRunner::TakenSeg> StepRunner::take_segs() {
    std::vector<TakenSeg> out;
    // The kernels are dropped below, so their segments move out.
    auto take = [&out](TypingKernel &k) {
        for (SegState &s : k.segs)
            out.push_back({std::move(s), k.policy.lang, k.policy.recordMastery});
    };
    if (auto *tk = std::get_if<TypingKernel>(&active_))
        take(*tk);
    else if (auto *bk = std::get_if<BilingualKernel>(&active_))
        for (TypingKernel &part : bk->parts())
            take(part);
    active_ = std::monostate{};
    return out;
}

// Fills in what all kinds of attempt share. Callers add the typing, quiz, rating or manual fields
// that apply to them.
AttemptRecord StepRunner::bare_record(const Item &item, StepKind kind, double now_ms) const {
    AttemptRecord r;
    r.item_ref = item.itemRef;
    r.step = kind;
    r.at_ms = now_ms;
    r.config_version = config_->version();
    r.device = device_;
    return r;
}

AttemptRecord StepRunner::record_for(const Item &item, const PlannedStep &step, const SegState &seg,
                                     Lang lang, bool skipped, double now_ms,
                                     std::optional<std::string> grade) const {
    // The Vietnamese half of a bilingual step is recorded as TypeVi, while its English half keeps
    // TypeBilingual.
    StepKind kind = step.kind;
    if (kind == StepKind::TypeBilingual && lang == Lang::Vi)
        kind = StepKind::TypeVi;
    AttemptRecord r = bare_record(item, kind, now_ms);
    // This is the highest hint in force during the turn, not necessarily the one showing when it
    // ended.
    r.hint = turn_hint_;
    r.errs = saturating_cast<std::int32_t>(seg.errs);
    r.skipped = skipped;
    r.char_count = saturating_cast<std::int32_t>(seg.char_count());
    r.typing_ms = seg.typing_ms;
    r.first_key_ms = seg.first_key_ms;
    r.max_gap_ms = seg.max_gap_ms;
    r.grade = std::move(grade);
    return r;
}

// Grades and records the segments of a typed step, reports a stage change and moves on. The caller
// must have taken the segments out of active_ first, since the next step is built into it.
void StepRunner::complete_typing(std::vector<TakenSeg> segs, bool skipped, Effects &fx,
                                 double now_ms) {
    const Item *it = item();
    const PlannedStep *cur = current_step();
    if (!it || !cur)
        return;
    const PlannedStep step = *cur;
    // item() returned an item, so the index is present and can be dereferenced.
    const std::size_t index = *item_index();
    // The stage and the hint floor are read once, before grading can touch memory_, so all
    // segments of the step are judged against the same floor.
    const MasteryStage before = stage_of(it->itemRef);
    const HintLevel lowest = compiler_.min_hint(planning_stage(before));
    const Evaluation &eval = config_->config().evaluation;

    for (const TakenSeg &t : segs) {
        std::optional<std::string> grade;
        // Only round 0 outside the wrong-clearing pass is graded. Later rounds and the clearing
        // pass still write records, but without a grade and without going through record_seg().
        if (t.record_mastery && step.round == 0 && !in_wrong_clear_) {
            const bool words = t.lang == Lang::En && doc_.skill != "vocab";
            FluencyResult r = record_seg(memory_, baseline_, t.seg, it->itemRef, now_ms, turn_hint_,
                                         lowest, words, eval);
            grade = std::string(as_str(r.grade));
            // An item index enters the queue once, however many of its segments or steps ask for a
            // repeat.
            if (r.requeue &&
                std::find(wrong_queue_.begin(), wrong_queue_.end(), index) == wrong_queue_.end())
                wrong_queue_.push_back(index);
        }
        // The record is marked skipped if either the segment itself or the whole step was skipped.
        persist(record_for(*it, step, t.seg, t.lang, t.seg.skipped || skipped, now_ms,
                           std::move(grade)),
                fx);
    }
    // Compared after the loop, so two segments that each move the stage produce a single
    // MasteryChanged effect from the first stage to the last.
    set_stage(it->itemRef, before, false, fx);
    if (!skipped) {
        fx.emplace_back(StudyEffect::Sfx{SfxKind::Correct});
        fx.emplace_back(StudyEffect::Feedback{UiFeedback::Pop});
        if (step.reads_on_done)
            fx.push_back(play(*it, 1.0f));
    }
    // Kept last because it can replace steps_, which leaves cur dangling, and change which item is
    // current.
    next_step(fx, now_ms);
}

// ---- Commands ----

void StepRunner::on_command(const ShortcutCmd &cmd, Effects &fx, double now_ms) {
    const Item *it = item();
    switch (cmd.type) {
    case ShortcutCmd::Type::Listen:
        if (it) {
            // The first request in a step plays at full speed and later ones at 0.75.
            // build_active() sets the count back to 0.
            ++listen_count_;
            fx.push_back(play(*it, listen_count_ == 1 ? 1.0f : 0.75f));
        }
        return;

    case ShortcutCmd::Type::Skip:
        // A skipped typing step still goes through complete_typing(), so its segments are
        // recorded, without the success sound, feedback or audio. Other steps move on with no
        // record.
        if (auto *tk = std::get_if<TypingKernel>(&active_)) {
            tk->skip();
            complete_typing(take_segs(), true, fx, now_ms);
        } else if (auto *bk = std::get_if<BilingualKernel>(&active_)) {
            bk->skip();
            complete_typing(take_segs(), true, fx, now_ms);
        } else {
            next_step(fx, now_ms);
        }
        return;

    case ShortcutCmd::Type::Exit:
        // Half-typed segments are saved before the session closes. Once exited_ is set, send()
        // ignores further events.
        for (AttemptRecord &r : pending_attempts(now_ms))
            persist(std::move(r), fx);
        exited_ = true;
        fx.emplace_back(StudyEffect::CancelPending{});
        fx.emplace_back(StudyEffect::ExitRequested{});
        return;

    case ShortcutCmd::Type::Hint: {
        const HintLevel h(cmd.value);
        display_policy_.hint_override = h;
        // Within a step the recorded hint can rise but not fall: going from 3 down to 1 still
        // records 3, the most help the learner had for this turn.
        if (h > turn_hint_)
            turn_hint_ = h;
        bool done = false;
        if (auto *tk = std::get_if<TypingKernel>(&active_)) {
            tk->set_hint(h);
            done = tk->finished;
        } else if (auto *bk = std::get_if<BilingualKernel>(&active_)) {
            bk->set_hint(h);
            done = bk->done();
            // Any pointer to the part taken before set_hint() could name the wrong one, so the
            // current part is looked up afresh.
            if (TypingKernel *part = bk->current_mut())
                part->mark_shown(now_ms); // the hint may have completed the part before it
        }
        // A lower hint may fill in the punctuation that was all there was left to type; the
        // step is then complete, as if its last key had been typed.
        if (done)
            complete_typing(take_segs(), false, fx, now_ms);
        return;
    }

    case ShortcutCmd::Type::ManualMastery: {
        if (!it)
            return;
        const MasteryStage stage = MasteryStage(cmd.value).learned();
        // Has to be read before memory_ changes, because set_stage() reports the difference
        // between this value and the stored one.
        const MasteryStage before = stage_of(it->itemRef);
        Stat &rec = memory_[it->itemRef];
        rec.manual = stage.value();
        rec.n = std::max(rec.n, 1);
        const PlannedStep *step = current_step();
        AttemptRecord r = bare_record(*it, step ? step->kind : StepKind::TypeEn, now_ms);
        r.manual_stage = stage;
        persist(std::move(r), fx);
        set_stage(it->itemRef, before, true, fx);
        return;
    }

    case ShortcutCmd::Type::Choose:
        if (auto *q = std::get_if<QuizKernel>(&active_)) {
            // Read before choose() so that a rejected digit moves on only if the quiz already had
            // its answer. A rejected first choice leaves the quiz waiting.
            const bool was_answered = q->answered();
            switch (q->choose(cmd.value)) {
            case QuizChoice::Correct:
                quiz_answer(true, fx, now_ms);
                break;
            case QuizChoice::Wrong:
                quiz_answer(false, fx, now_ms);
                break;
            case QuizChoice::NotAccepted:
                // A digit after answering continues like Enter.
                if (was_answered)
                    next_step(fx, now_ms);
                break;
            }
        } else if (auto *sr = std::get_if<SelfRateKernel>(&active_)) {
            // A rejected rating leaves the step open for another try.
            if (!sr->choose(cmd.value) || !it)
                return;
            AttemptRecord r = bare_record(*it, StepKind::SelfRate, now_ms);
            r.self_rate = cmd.value;
            // The grade only says whether the rating fits the stored stage. The rating itself does
            // not alter memory_.
            r.grade = self_rate_agrees(cmd.value, stage_of(it->itemRef)) ? "agree" : "disagree";
            persist(std::move(r), fx);
            next_step(fx, now_ms);
        }
        return;

    case ShortcutCmd::Type::ToggleMeaning:
        // Flips what is visible now, whether that came from the display rule or from an earlier
        // toggle. The override lasts until enter() sees a new phase key.
        display_policy_.meaning_override = !display_state().show_meaning;
        return;
    }
}

// Records the answer but does not leave the step. The quiz stays on screen until Enter or a
// further digit calls next_step().
void StepRunner::quiz_answer(bool correct, Effects &fx, double now_ms) {
    const Item *it = item();
    const PlannedStep *step = current_step();
    if (!it || !step)
        return;
    const StudyConfigV2 &cfg = config_->config();
    // The strictest limit wins: a configured cap of 4 with a QuizOnlyCap rule at stage 3 gives 3.
    std::uint8_t cap = cfg.evaluation.quizMasteryCap;
    for (const ConflictRule &r : cfg.conflictRules)
        if (r.rule == ConflictRuleKind::QuizOnlyCap)
            cap = std::min(cap, r.stage);
    const MasteryStage before = stage_of(it->itemRef);

    AttemptRecord r = bare_record(*it, StepKind::Quiz, now_ms);
    r.quiz_correct = correct;
    if (correct) {
        // In the wrong-clearing pass a right answer is recorded but lifts nothing.
        if (!in_wrong_clear_) {
            // A right answer lifts the item one stage, up to the cap, unless it was set by hand.
            Stat &rec = memory_[it->itemRef];
            const MasteryStage s = rec.stage();
            if (s.value() < cap && !rec.manual) {
                rec.n = std::max(rec.n, 1);
                rec.m = std::max<std::int32_t>(rec.m, s.value());
            }
        }
        persist(std::move(r), fx);
        set_stage(it->itemRef, before, false, fx);
        fx.emplace_back(StudyEffect::Sfx{SfxKind::Correct});
    } else {
        const bool retype = step->on_wrong == QuizOnWrong::InsertRetypeEn;
        persist(std::move(r), fx);
        set_stage(it->itemRef, before, false, fx);
        fx.emplace_back(StudyEffect::Sfx{SfxKind::Wrong});
        fx.emplace_back(StudyEffect::Feedback{UiFeedback::Shake});
        // With step_index_ at 1 the correction lands at index 2 and the later steps shift by one.
        // The insert can reallocate steps_, so step must not be used after it. plans_ is
        // untouched, as steps_ is a copy.
        if (retype)
            steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(step_index_) + 1,
                          compiler_.r1_step());
    }
    // The step count may have changed; the overrides stay.
    display_policy_.phase_key = phase_key();
}

// ---- Turns in progress ----

std::vector<AttemptRecord> StepRunner::pending_attempts(double now_ms) const {
    // What the learner typed is kept whatever the time: one that is not a finite number stamps
    // each turn at its own last key.
    const bool timeless = !std::isfinite(now_ms);
    // The finiteness test has to come first, since it must see the time as it was passed in.
    now_ms = record_time(now_ms);
    std::vector<AttemptRecord> out;
    const Item *it = item();
    const PlannedStep *step = current_step();
    if (!it || !step)
        return out;
    auto consider = [&](const TypingKernel &k) {
        // Without this check size() - 1 below would wrap around for an empty list.
        if (k.segs.empty())
            return;
        // The clamp covers a seg_index at or past the end: index 3 with 3 segments gives 2.
        const std::size_t last = std::min(k.seg_index, k.segs.size() - 1);
        for (std::size_t i = 0; i <= last; ++i) {
            const SegState &s = k.segs[i];
            // A segment in which no key was pressed leaves no record.
            if (!s.first_key_at)
                continue;
            // Segments already passed keep their own flag. The one still being typed is recorded
            // as skipped, since it was not completed.
            const bool skipped = (i < k.seg_index || k.finished) ? s.skipped : true;
            const double at = timeless ? s.last_key_at.value_or(*s.first_key_at) : now_ms;
            out.push_back(record_for(*it, *step, s, k.policy.lang, skipped, at, std::nullopt));
        }
    };
    if (const auto *tk = std::get_if<TypingKernel>(&active_)) {
        if (!tk->finished)
            consider(*tk);
    } else if (const auto *bk = std::get_if<BilingualKernel>(&active_)) {
        // Parts after the current one have not been reached, so the loop stops at the current
        // index.
        if (!bk->done())
            for (std::size_t p = 0; p <= bk->current_index(); ++p)
                consider(bk->parts()[p]);
    }
    return out;
}

} // namespace qw

// What a session shows: the phase, display and typing views, bilingual rows, the snapshot and
// the step output that carries only the parts changed since the last one.

#include "qw/step_runner.h"

#include <utility>

namespace qw {

// Once the session is finished there is no item or step, so those fields keep their initial values
// and only the counters and flags are filled in.
PhaseState StepRunner::phase_state() const {
    PhaseState p;
    // Index and count refer to the current pass: in the clearing pass three wrong items give a
    // count of 3, whatever the size of the lesson.
    p.item_index = static_cast<std::uint32_t>(position_);
    p.item_count =
        static_cast<std::uint32_t>(in_wrong_clear_ ? wrong_queue_.size() : order_.size());
    if (const Item *it = item()) {
        p.item_ref = it->itemRef;
        p.en = it->en;
        p.vi = it->vi;
        p.ipa = it->ipa;
        p.image = it->image;
        p.stage = stage_of(it->itemRef);
    }
    if (const PlannedStep *s = current_step())
        p.step = *s;
    p.step_index = static_cast<std::uint32_t>(step_index_);
    p.step_count = static_cast<std::uint32_t>(steps_.size());
    p.in_wrong_clear = in_wrong_clear_;
    if (const auto *q = std::get_if<QuizKernel>(&active_))
        p.quiz = q->view();
    p.finished = finished_;
    return p;
}

// Follows the stage the item has now, so a mastery change in the middle of an item alters the
// display although the planned steps stay fixed.
DisplayState StepRunner::display_state() const {
    const Item *it = item();
    // With no item the rule for stage 1 is used.
    const std::uint8_t stage = it ? stage_of(it->itemRef).learned().value() : 1;
    const StudyConfigV2 &cfg = config_->config();
    const DisplayRule *rule = cfg.display_for(stage);
    const HintLevel hint = effective_hint();
    const HintLevelDef *def = cfg.hint_def(hint.value());

    DisplayState d;
    d.phase_key = display_policy_.phase_key;
    d.hint = hint;
    // An undefined hint level shows the text, so the learner is not left facing an empty field.
    if (def) {
        d.show_text = def->showText;
        d.show_first_letter = def->showFirstLetter;
        d.show_word_length = def->showWordLength;
        d.highlight_next_key = def->highlightNextKey;
    } else {
        d.show_text = true;
    }
    if (rule) {
        d.show_image = rule->showImage;
        d.show_sentence_meaning = rule->showSentenceMeaning;
        d.show_example = rule->showExample;
        d.audio_buttons = rule->audioButtons;
        d.gloss_mode = rule->glossMode;
    } else {
        d.gloss_mode = "full";
    }
    // The learner's toggle wins over the rule, and without a rule the meaning is shown.
    d.show_meaning = display_policy_.meaning_override.value_or(rule ? rule->showMeaning : true);
    return d;
}

const TypingKernel *StepRunner::shown_kernel() const {
    if (const auto *k = std::get_if<TypingKernel>(&active_))
        return k;
    if (const auto *b = std::get_if<BilingualKernel>(&active_)) {
        // Checked first so that parts() is indexed only while a part is still being typed.
        if (b->done())
            return nullptr;
        return &b->parts()[b->current_index()];
    }
    return nullptr;
}

// Takes the display state as an argument so that the caller's copy and the typing view agree on
// the same hint.
TypingDelta StepRunner::typing_delta(const DisplayState &display) const {
    TypingDelta t;
    const TypingKernel *k = shown_kernel();
    // Listen, quiz and self-rating steps have no kernel, so they report done with no cells. Here
    // done means that nothing is left to type, not that the step is over.
    if (!k) {
        t.done = true;
        return t;
    }
    t.cells = k->cells();
    t.cursor = static_cast<std::uint32_t>(k->cursor);
    // The next key is included only when the hint level highlights it, so a stricter level does
    // not give the answer away.
    if (display.highlight_next_key)
        t.next_key = k->next_key();
    t.done = k->finished;
    return t;
}

TypingDelta StepRunner::typing_delta() const {
    return typing_delta(display_state());
}

std::vector<std::vector<CharCell>> StepRunner::bilingual_rows() const {
    if (const auto *b = std::get_if<BilingualKernel>(&active_))
        return b->rows();
    return {};
}

namespace {

// Puts the part into the output when it differs from the one last sent; either way the new
// part becomes the last sent one.
template <class T> void send_if_changed(std::optional<T> &out, std::optional<T> &last, T part) {
    // An empty last value counts as changed, which is why the first output carries all the parts.
    if (last && *last == part)
        return;
    // Copied here because the same value is moved into last right after.
    out = part;
    last = std::move(part);
}

} // namespace

StepTransitionOutput StepRunner::output(Effects fx) {
    StepTransitionOutput out;
    DisplayState display = display_state();
    // Typing needs display, so it has to be built before display is moved away below.
    send_if_changed(out.typing, last_typing_, typing_delta(display));
    send_if_changed(out.phase, last_phase_, phase_state());
    send_if_changed(out.display, last_display_, std::move(display));
    send_if_changed(out.metrics, last_metrics_, live_.snapshot());
    // Effects are one-time instructions, so they are passed on whole and not compared with earlier
    // ones.
    out.effects = std::move(fx);
    return out;
}

// Gives the full state without touching the last sent parts, so taking a snapshot does not change
// what the next output contains.
StepSnapshot StepRunner::snapshot() const {
    StepSnapshot s;
    s.display = display_state();
    s.typing = typing_delta(s.display);
    s.phase = phase_state();
    s.metrics = live_.snapshot();
    s.config_version = config_->version();
    return s;
}

} // namespace qw

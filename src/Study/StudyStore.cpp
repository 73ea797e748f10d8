/*
 * Mirrors a study session's state and announces each change with a signal. create() builds the
 * store, attaches its effect runner and applies the session's first output; after that, send()
 * passes each input to the session and applies the answer. apply() updates the mirrors first, then
 * the state derived from effects, and hands the effects to the runner last. Once finished_ is set,
 * input is ignored.
 */
#include "Study/StudyStore.h"

#include <algorithm>

#include "KQTyping/UnicodeText.h"

namespace study {

using qwcore::StudyEffect;

// Only fills the mirrors. The first output cannot be applied here, because the runner needs a weak
// pointer to a store that a shared_ptr already owns.
StudyStore::StudyStore(Private, std::shared_ptr<StudySession> session, foundation::Clock clock)
    : session_(std::move(session)), clock_(std::move(clock)) {
    const qwcore::StepSnapshot snap = session_->snapshot();
    typing_ = snap.typing;
    phase_ = snap.phase;
    display_ = snap.display;
    metrics_ = snap.metrics;
}

std::shared_ptr<StudyStore> StudyStore::create(std::shared_ptr<StudySession> session,
                                               EffectRunner::Services effects,
                                               foundation::Clock clock) {
    // The last reference may be dropped inside a slot called from the store's own code, so the
    // deleter defers destruction to the event loop.
    const std::shared_ptr<StudyStore> store(
        new StudyStore(Private{}, std::move(session), std::move(clock)),
        [](StudyStore *s) { s->deleteLater(); });
    store->effects_ = std::make_shared<EffectRunner>(std::move(effects), store);
    // Must follow the runner's creation, since apply() dereferences effects_. Signals emitted here
    // come before the caller can connect; the caller reads the mirrors instead.
    store->apply(store->session_->initialOutput());
    return store;
}

namespace {

using Chars = std::vector<std::string>;

// True when `chars` can be the text behind the cells: as many characters as cells, and every
// cell that is neither masked nor mid-composition shows its character.
bool fits(const Chars &chars, const std::vector<qwcore::CharCell> &cells) {
    // Cells "c", "_", "t" fit "cat" and "cut" but not "car", whose last character differs.
    if (chars.size() != cells.size())
        return false;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].ch != "_" && cells[i].state != qwcore::SemanticCharState::composing &&
            cells[i].ch != chars[i])
            return false;
    return true;
}

} // namespace

// The text being typed, as characters: the step's English or Vietnamese; on a bilingual step,
// which types both in turn, the one the cells fit (none when both fit and differ at `cursor`).
std::vector<std::string> StudyStore::typedText(std::uint32_t cursor) const {
    using qwcore::StepKind;
    const StepKind kind = phase_.step ? phase_.step->kind : StepKind::typeEn;
    if (kind != StepKind::typeBilingual)
        return kqtyping::unicode::graphemes(kind == StepKind::typeVi ? phase_.vi : phase_.en);
    Chars en = kqtyping::unicode::graphemes(phase_.en);
    Chars vi = kqtyping::unicode::graphemes(phase_.vi);
    const bool enFits = fits(en, typing_.cells);
    const bool viFits = fits(vi, typing_.cells);
    // Indexing is in range because fitting means as many characters as cells, and send() has
    // checked cursor against the cells. If both languages fit and agree at cursor, either gives
    // the same answer.
    if (enFits && (!viFits || en[cursor] == vi[cursor]))
        return en;
    if (viFits && !enFits)
        return vi;
    return {};
}

// The character the learner should have typed: the cell once the engine shows it as wrong, else
// the typed text's character; never the "_" of a masked cell.
std::optional<std::string> StudyStore::expectedAt(std::uint32_t cursor,
                                                  const qwcore::StepTransitionOutput &out) const {
    // typing_ still holds the state before the key, because send() calls this ahead of apply().
    // The answer's cells are preferred, as they may already show the mistake.
    const qwcore::TypingDelta &now = out.typing ? *out.typing : typing_;
    if (cursor < now.cells.size() && now.cells[cursor].state == qwcore::SemanticCharState::wrong &&
        now.cells[cursor].ch != "_")
        return now.cells[cursor].ch;
    const Chars chars = typedText(cursor);
    // With differing lengths the character at cursor could belong to another cell, so the text is
    // not used then.
    if (cursor < chars.size() && chars.size() == typing_.cells.size())
        return chars[cursor];
    if (typing_.cells[cursor].ch != "_")
        return typing_.cells[cursor].ch;
    return std::nullopt;
}

void StudyStore::send(const qwcore::InputEvent &event) {
    if (finished_)
        return;
    // Taken before the session sees the event, since the answer may move the cursor.
    const std::uint32_t cursor = typing_.cursor;
    const bool hasExpected = cursor < typing_.cells.size();
    qwcore::StepTransitionOutput out = session_->send(event, clock_());
    if (event.type == qwcore::InputEvent::Type::char_ && hasExpected) {
        // A mistake is recognised by the wrong-key sound among the effects, not by comparing
        // characters.
        const bool wrong = std::any_of(out.effects.begin(), out.effects.end(), [](const auto &e) {
            const auto *s = std::get_if<StudyEffect::Sfx>(&e.value);
            return s && s->kind == qwcore::SfxKind::wrong;
        });
        if (wrong)
            if (auto expected = expectedAt(cursor, out))
                emit wrongKey(*expected, event.text);
    }
    apply(std::move(out));
}

// Both a finished phase and a SessionFinished effect lead here, possibly from one output; the
// guard keeps that to one signal.
void StudyStore::setFinished(bool v) {
    if (finished_ == v)
        return;
    finished_ = v;
    emit finishedChanged();
}

namespace {

// Moves a part of the output into its mirror; true when the mirror changed.
template <class T> bool takeChanged(std::optional<T> &part, T &mirror) {
    if (!part || *part == mirror)
        return false;
    mirror = std::move(*part);
    return true;
}

} // namespace

// Each signal follows its own mirror's update at once, so a slot on typingChanged still sees the
// previous phase, display and metrics.
void StudyStore::apply(qwcore::StepTransitionOutput out) {
    if (takeChanged(out.typing, typing_))
        emit typingChanged();
    if (takeChanged(out.phase, phase_)) {
        emit phaseChanged();
        setFinished(phase_.finished);
    }
    if (takeChanged(out.display, display_))
        emit displayChanged();
    if (takeChanged(out.metrics, metrics_))
        emit metricsChanged();
    if (phase_.step && phase_.step->kind == qwcore::StepKind::typeBilingual) {
        // The output does not carry these rows, so they are fetched from the session on each
        // output of a bilingual step and compared here.
        Rows rows = session_->bilingualRows();
        if (rows != bilingualRows_) {
            bilingualRows_ = std::move(rows);
            emit bilingualRowsChanged();
        }
    } else if (!bilingualRows_.empty()) {
        bilingualRows_.clear();
        emit bilingualRowsChanged();
    }
    for (const StudyEffect &e : out.effects) {
        if (const auto *f = std::get_if<StudyEffect::Feedback>(&e.value)) {
            if (f->kind == qwcore::UiFeedback::shake)
                ++feedback_.shakeNonce;
            else
                ++feedback_.popNonce;
            emit feedbackChanged();
        } else if (const auto *p = std::get_if<StudyEffect::PersistAttempt>(&e.value)) {
            if (lastRecord_ != p->record) {
                lastRecord_ = p->record;
                emit lastRecordChanged();
            }
        } else if (const auto *fo = std::get_if<StudyEffect::Focus>(&e.value)) {
            if (focusTarget_ != fo->target) {
                focusTarget_ = fo->target;
                emit focusTargetChanged();
            }
        } else if (std::holds_alternative<StudyEffect::SessionFinished>(e.value)) {
            setFinished(true);
        }
    }
    // Last, because running the effects may emit signals whose slots release this store; by then
    // the mirrors are up to date.
    effects_->run(out.effects);
}

} // namespace study

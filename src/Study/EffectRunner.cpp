/*
 * Carries out a list of session effects in order, turning each into a service call, a delayed task
 * or a signal. Speech goes through schedule(), which keeps one handle per pending task in tasks_;
 * sound effects and storage calls happen at once. Cancelling means dropping handles, and an exit
 * request closes the runner to new tasks for good.
 */
#include "Study/EffectRunner.h"

namespace study {

using qwcore::StudyEffect;

// Audio, storage and store stay weak, so the runner does not prolong their lives or form a cycle
// with the store that owns it; the scheduler is co-owned.
EffectRunner::EffectRunner(Services services, std::weak_ptr<EffectSource> store)
    : audio_(std::move(services.audio)), storage_(std::move(services.storage)),
      store_(std::move(store)), showDelayMs_(services.showDelayMs),
      scheduler_(std::move(services.scheduler)) {}

void EffectRunner::run(const std::vector<StudyEffect> &effects) {
    // A slot may release the store that owns this runner (closing the study screen does);
    // the rest of the list still runs.
    const std::shared_ptr<EffectRunner> keep = weak_from_this().lock();
    // With A pending from before, the list play B, cancel, play C drops A and keeps B and C.
    std::set<std::uint64_t> scheduledNow;
    for (const StudyEffect &effect : effects) {
        if (const auto *e = std::get_if<StudyEffect::PlayAudio>(&effect.value)) {
            if (exited_)
                continue;
            schedule(showDelayMs_, [this, e = *e] {
                if (auto a = audio_.lock())
                    a->play(e.itemRef, e.text, e.rate);
            });
            // schedule() has just advanced nextID_, so it is the id of this reading.
            scheduledNow.insert(nextID_);
        } else if (const auto *e = std::get_if<StudyEffect::Sfx>(&effect.value)) {
            if (auto a = audio_.lock())
                a->sfx(e->kind);
        } else if (const auto *e = std::get_if<StudyEffect::PersistAttempt>(&effect.value)) {
            lastRecord_ = e->record;
            auto s = store_.lock();
            auto st = storage_.lock();
            if (s && st)
                st->persist(e->record, s->session());
        } else if (const auto *e = std::get_if<StudyEffect::MasteryChanged>(&effect.value)) {
            if (auto st = storage_.lock()) {
                std::optional<qwcore::AttemptRecord> record;
                // The record goes along only if it concerns the same item, so its attempt must be
                // persisted before the mastery change.
                if (lastRecord_ && lastRecord_->itemRef == e->itemRef)
                    record = lastRecord_;
                st->masteryChanged(e->itemRef, e->from, e->to, e->manual, record);
            }
        } else if (std::holds_alternative<StudyEffect::CancelPending>(effect.value)) {
            cancelExcept(scheduledNow);
        } else if (std::holds_alternative<StudyEffect::SessionFinished>(effect.value)) {
            cancelExcept(scheduledNow);
            emit finished();
        } else if (std::holds_alternative<StudyEffect::ExitRequested>(effect.value)) {
            // Set before the signal, so slots and the rest of the list can no longer schedule
            // speech.
            exited_ = true;
            cancelAll();
            emit exitRequested();
        }
        // Feedback and focus are mirrored by the store.
    }
}

void EffectRunner::schedule(double delayMs, std::function<void()> action) {
    if (exited_)
        return;
    const std::uint64_t id = ++nextID_;
    tasks_[id] = scheduler_->schedule(delayMs, [this, id, action = std::move(action)] {
        // The handle goes with the runner, so the runner is alive here.
        const auto task = tasks_.find(id);
        if (task == tasks_.end() || exited_)
            return;
        const std::shared_ptr<EffectRunner> keep = weak_from_this().lock();
        // Erased before the action runs, so the action can schedule or cancel without meeting its
        // own entry.
        tasks_.erase(task); // the scheduler keeps this action alive while it runs
        action();
    });
}

void EffectRunner::cancelAll() {
    cancelExcept({});
}

void EffectRunner::cancelExcept(const std::set<std::uint64_t> &keep) {
    std::erase_if(tasks_, [&](const auto &task) { return !keep.contains(task.first); });
    // Speech already playing has no entry in tasks_, so it is stopped separately, even when
    // nothing was pending.
    if (auto a = audio_.lock())
        a->stop();
}

} // namespace study

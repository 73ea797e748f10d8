/*
 * Carries one lesson from its engine session to its recorded result. create turns the saved state
 * and settings into engine input and connects the store's signals back to the host. Each finished
 * turn then arrives in persist, which logs it, merges the engine's memory into the saved state and
 * passes the stage change to note. The list that note keeps feeds both the close warning and the
 * final report. finish, exit and closeGuard share closed_, so a round is reported once. The role
 * pointers are raw and valid only while the owner lives, so the owner is locked or checked before
 * they are followed.
 */
#include "App/StudyHost/StudyHost.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QDateTime>
#include <QLoggingCategory>
#include <QUuid>

#include "KQTyping/AdaptiveEngine.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/MasteryV2/MasteryReasonFormatter.h"
#include "Localization/Localization.h"
#include "QWCore/Handles.h"
#include "Study/CoreBridge.h"
#include "Study/EngineSession.h"

Q_LOGGING_CATEGORY(lcStudyHost, "quenwick.studyhost")

namespace studyhost {

namespace CoreBridge = study::CoreBridge;
using apptypes::SaveData;
using qwcore::AttemptRecord;

namespace {

constexpr double kShowDelayMs = 150;
constexpr double kPartialRoundMs = 10000; // a round left early counts after this much typing
constexpr std::size_t kMasteryHistoryLimit = 20;

std::string newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// The turn log's form of an engine record.
apptypes::AttemptRecord turnLogRecord(const AttemptRecord &r) {
    std::optional<std::int64_t> selfRate;
    if (r.selfRate)
        selfRate = *r.selfRate;
    return {.itemRef = r.itemRef,
            .step = qwcore::stepKindName(r.step),
            .atMs = r.atMs,
            .hint = r.hint,
            .errs = r.errs,
            .skipped = r.skipped,
            .typingMs = r.typingMs,
            .grade = r.grade,
            .selfRate = selfRate,
            .configVersion = r.configVersion,
            .device = r.device};
}

// Whole milliseconds, halves away from zero.
std::int64_t wholeMs(double ms) {
    // llround has no defined result for a NaN or an infinity, so both become 0.
    if (!std::isfinite(ms))
        return 0;
    // The bound lies just under the 64-bit limit of about 9.22e18, so llround cannot overflow. 2.5
    // gives 3 and -2.5 gives -3.
    return std::llround(std::clamp(ms, -9.0e18, 9.0e18));
}

// Saturates instead of wrapping: a total above INT_MAX becomes INT_MAX.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Why an automatic change happened, from the turn that caused it.
std::string automaticReason(const AttemptRecord &record) {
    std::optional<kqtyping::FluencyGrade> grade;
    if (record.grade)
        grade = kqtyping::fluencyGradeFromRaw(*record.grade);
    return masteryv2::MasteryReasonFormatter::describe(record.errs, record.skipped, record.hint,
                                                       record.typingMs, record.firstKeyMs, grade);
}

} // namespace

StudyHost::StudyHost(Private, Roles app, std::string unit, apptypes::Skill skill,
                     std::string lessonKey, foundation::Clock clock)
    : unitID_(std::move(unit)), skill_(skill), lessonKey_(std::move(lessonKey)),
      app_(std::move(app)), clock_(std::move(clock)) {}

foundation::Result<std::shared_ptr<StudyHost>>
StudyHost::create(Roles roles, std::string unit, apptypes::Skill skill,
                  const std::string &coreSkill, const kqtyping::Lesson &lesson,
                  foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler) {
    // Held until create returns, so the role pointers cannot dangle while the engine's input is
    // being built.
    const std::shared_ptr<const void> alive = roles.owner.lock();
    if (!alive) {
        qCWarning(lcStudyHost) << "no round of" << QString::fromStdString(unit)
                               << "opened: the coordinator is gone";
        return foundation::fail(foundation::ErrorKind::Closed, "the coordinator is gone");
    }
    auto host = std::make_shared<StudyHost>(Private{}, roles, std::move(unit), skill, lesson.key,
                                            std::move(clock));
    const Roles &app = host->app_;

    CoreBridge::LessonJSON doc = CoreBridge::lessonJSON(lesson, coreSkill, {});
    // Must come before memoryKeys below, which selects the saved records by these items. Moving
    // the items out leaves doc.json usable for the session.
    host->segs_ = std::move(doc.segs);

    // Only the lesson's items and their word records: the engine hands back what it was given.
    const SaveData &save = app.state->save();
    const std::string memory = CoreBridge::memoryJSON(save.progress.memory, save.manualMastery,
                                                      CoreBridge::memoryKeys(host->segs_));

    std::optional<apptypes::ReviewConfig> review;
    if (host->unitID_ == "review")
        review = app.navigation->activeReview();
    const std::string overrides = app.settings->overridesJSON(skill, review);

    qwcore::StudyConfigHandle config;
    try {
        config = qwcore::StudyConfigHandle::resolve(app.remoteConfig->remoteJSON(), overrides);
    } catch (const qwcore::CoreFailure &failure) {
        qCWarning(lcStudyHost) << "the study configuration was refused, the built-in one is used:"
                               << failure.what();
        // The fallback drops both inputs: a refused override also discards the remote
        // configuration.
        config = qwcore::StudyConfigHandle::bundled();
    }

    // One clock reading serves both the seed's day and the session, so the two cannot fall on
    // different sides of midnight.
    const double now = host->clock_();
    const std::uint64_t seed = CoreBridge::seed(
        host->lessonKey_, appservices::dayKey(QDateTime::fromMSecsSinceEpoch(wholeMs(now))));

    std::shared_ptr<qwcore::StudySessionHandle> session;
    try {
        session = std::make_shared<qwcore::StudySessionHandle>(
            config, doc.json, memory, save.progress.baselineCpm, save.deviceID, seed, now);
    } catch (const qwcore::CoreFailure &failure) {
        qCWarning(lcStudyHost) << "the engine refused the lesson"
                               << QString::fromStdString(lesson.key) << "of"
                               << QString::fromStdString(host->unitID_) << ":" << failure.what();
        std::any detail;
        if (failure.error())
            detail = *failure.error();
        return foundation::fail(foundation::ErrorKind::Engine,
                                "the engine refused the lesson " + lesson.key + ": " +
                                    failure.what(),
                                std::move(detail));
    }

    // The callbacks below capture the weak owner beside raw pointers that belong to it, and must
    // test the owner before following them. A strong capture would keep the coordinator alive for
    // as long as the audio service.
    const std::weak_ptr<const void> owner = app.owner;
    appservices::SavedState *const state = app.state;
    appservices::ContentLookup *const content = app.content;
    host->audioService_ = std::make_shared<SpeakerAudio>(
        app.speaker,
        [owner, state]() -> const apptypes::Prefs * {
            if (!owner.expired())
                return &state->save().prefs;
            return nullptr;
        },
        [owner, content](const std::string &ref) -> std::optional<std::string> {
            if (auto a = owner.lock())
                return content->media(ref);
            return std::nullopt;
        });

    // The host owns the store, which leads to the runner and its callbacks. A strong pointer to
    // the host in any of them would close a cycle, and the host would never be destroyed.
    const std::weak_ptr<StudyHost> weakHost = host;
    const foundation::Clock storeClock = host->clock_;
    host->store_ = study::StudyStore::create(
        std::make_shared<study::EngineSession>(session),
        {host->audioService_, weakHost, kShowDelayMs, std::move(scheduler)}, storeClock);

    const study::EffectRunner *runner = host->store_->effects().get();
    QObject::connect(runner, &study::EffectRunner::finished, [weakHost] {
        if (auto h = weakHost.lock())
            h->finish();
    });
    QObject::connect(runner, &study::EffectRunner::exitRequested, [weakHost] {
        if (auto h = weakHost.lock())
            h->exit();
    });
    // Needs store_, whose phase supplies the item count, so the warning cannot be armed any
    // earlier. The count of finished items starts at 0.
    host->armCloseGuard();

    QObject::connect(host->store_.get(), &study::StudyStore::wrongKey,
                     [owner, state](const std::string &expected, const std::string &typed) {
                         // Each wrong key is counted at once under its pair, such as a→s when a
                         // was expected and s typed.
                         if (auto a = owner.lock())
                             state->update(
                                 [&](SaveData &s) {
                                     s.progress.keyConfusions[expected + "\u2192" + typed] += 1;
                                 },
                                 {.document = true});
                     });
    return host;
}

void StudyHost::persist(const AttemptRecord &record,
                        const std::shared_ptr<qwcore::StudySessionHandle> &session) {
    const std::shared_ptr<const void> alive = lockApp();
    if (!alive)
        return;
    ++recordCount_;
    app_.state->appendTurn(turnLogRecord(record));

    if (qwcore::isTyping(record.step)) {
        // One item can land in both sets, missed in one turn and clean in the next. finish lets
        // the miss win.
        if (record.errs != 0 || record.skipped)
            missedRefs_.insert(record.itemRef);
        else
            cleanRefs_.insert(record.itemRef);
        typingErrs_[record.itemRef] += record.errs;
    }

    CoreBridge::Memory memory;
    std::optional<double> baseline;
    if (session) {
        memory = CoreBridge::memory(session->memoryJson());
        baseline = session->baselineCpm();
    }
    const std::string &ref = record.itemRef;
    // Read before the update below, which can change the stage. A value under 1 counts as 1, here
    // and for the stage after, so a move from 0 to 1 is not reported as a rise.
    const int before = std::max(1, app_.mastery->masteryStage(ref).rawValue());
    // The reason counts the wrong keys of all the item's typing turns so far, not only this
    // turn's (a clean second round or a quiz would read "0 lỗi").
    AttemptRecord counted = record;
    // An item without a typing turn has no tally and keeps this turn's own count. After 2 wrong
    // keys in the first typing turn and none in the second, the second turn's reason is given 2.
    if (const auto errs = typingErrs_.find(ref); errs != typingErrs_.end())
        counted.errs = clampToInt(errs->second);
    const std::string reason = automaticReason(counted);

    // Events are queued only for a signed-in learner, and not for self-ratings. They carry this
    // turn's own wrong keys, not the running total used for the reason.
    std::optional<apptypes::AttemptEvent> event;
    if (app_.state->hasAccount() && record.step != qwcore::StepKind::selfRate)
        event = apptypes::AttemptEvent{newUUID(),
                                       ref,
                                       CoreBridge::legacyHint(record.hint),
                                       record.errs,
                                       record.skipped,
                                       wholeMs(record.atMs),
                                       record.configVersion};

    // The turn and its mastery-log entry go in as one change, so that one store write carries
    // both: rewriting the saved state twice per turn is most of its cost on a large state.
    int after = before;
    // Names the parts of the state that the change below modifies: the engine's returned memory
    // keys, this item's history, and the outbox only when there is an event. Keep the two in step
    // when either is edited.
    appservices::SaveTouch touched{.document = true, .outbox = event.has_value()};
    for (const auto &[key, stat] : memory.stats)
        touched.memory.insert(key);
    touched.masteryHistory.insert(ref);
    app_.state->update(
        [&](SaveData &s) {
            s.progress.memory = CoreBridge::mergeMemory(std::move(s.progress.memory), memory.stats);
            // The engine's answer replaces this item's manual stage, so a stage that is missing
            // from it is removed from the saved state too.
            if (auto it = memory.manual.find(ref); it != memory.manual.end())
                s.manualMastery[ref] = clampToInt(it->second);
            else
                s.manualMastery.erase(ref);
            if (baseline)
                s.progress.baselineCpm = *baseline;
            // The wrong-key handler adds pairs without checking the size of the table, so the
            // limit is applied here, once per stored turn.
            s.progress.keyConfusions =
                apptypes::compactConfusions(s.progress.keyConfusions, apptypes::kConfusionLimit);
            if (event)
                s.appendToOutbox({*event});
            s.dirty = true;

            // Must follow the memory and manual-stage writes above, because the stage is derived
            // from them.
            after = std::max(1, appservices::masteryStageIn(s, ref)
                                    .rawValue()); // read from the state being changed
            auto &history = s.masteryHistory[ref];
            // Entries are kept newest first, so the resize below drops the oldest: a 21st entry
            // pushes out the one at the back.
            history.insert(history.begin(), {newUUID(), masteryv2::Date::fromUnixMs(record.atMs),
                                             before, after, reason, false});
            if (history.size() > kMasteryHistoryLimit)
                history.resize(kMasteryHistoryLimit);
        },
        touched);

    // The 300 ms minimum keeps zero and very short times out of the division. For example, 50
    // characters in 12000 ms are 10 five-character words in 0.2 minutes, which adds 50 to the
    // series.
    if (qwcore::isTyping(record.step) && !record.skipped && record.typingMs >= 300) {
        const double wpm = (record.charCount / 5.0) / (record.typingMs / 60000.0);
        series_.push_back(std::llround(wpm));
    } else if (record.step == qwcore::StepKind::selfRate && record.selfRate) {
        app_.results->logSelfRate(ref, record.hint, record.errs, *record.selfRate);
    }

    // Comes after the update, because note reads the item's review interval from the saved state,
    // and before armCloseGuard, which takes its finished count from the list that note extends.
    note(ref, before, after, reason);
    armCloseGuard();
}

void StudyHost::masteryChanged(const std::string &itemRef, qwcore::MasteryStage from,
                               qwcore::MasteryStage to, bool manual,
                               const std::optional<AttemptRecord> &record) {
    if (!manual)
        return; // persist noted it
    const std::shared_ptr<const void> alive = lockApp();
    if (!alive)
        return;
    app_.mastery->setManualMastery(itemRef, to);
    // Without a record the stage is still set, but this round's own change list stays as it was.
    if (record) {
        const int fromLevel = std::max(1, int{from});
        note(record->itemRef, fromLevel, to, appservices::manualMasteryReason(fromLevel, int{to}));
    }
}

void StudyHost::note(const std::string &ref, int from, int to, const std::string &reason) {
    const std::shared_ptr<const void> alive = lockApp();
    if (!alive)
        return;
    const auto seg = segs_.find(ref);
    const std::string title = seg != segs_.end() ? seg->second.en : ref;
    std::optional<double> intervalDays;
    const auto &memory = app_.state->save().progress.memory;
    if (auto it = memory.find(ref); it != memory.end())
        intervalDays = it->second.intervalDays;
    const std::string next = masteryv2::MasteryReasonFormatter::nextReviewLabel(intervalDays, to);

    auto existing = std::find_if(roundChanges_.begin(), roundChanges_.end(),
                                 [&](const auto &c) { return c.ref == ref; });
    // The first stage is kept: turns going from 1 to 2 and then from 2 to 3 are reported as 1 to
    // 3, with the latest reason and next review.
    if (existing != roundChanges_.end())
        *existing = {ref, title, existing->fromLevel, to, reason, next};
    else
        roundChanges_.push_back({ref, title, from, to, reason, next});
}

apptypes::Measure StudyHost::measure() const {
    const qwcore::MetricsSnapshot &m = store_->metrics();
    return {m.ok, m.keys, m.activeMs};
}

std::shared_ptr<const void> StudyHost::closeRound() {
    if (closed_)
        return nullptr;
    std::shared_ptr<const void> alive = lockApp();
    // With the coordinator gone nothing can be recorded, so the flag stays unset and the caller
    // gets null, just as for a round already closed.
    if (alive)
        closed_ = true;
    return alive;
}

void StudyHost::finish() {
    const std::shared_ptr<const void> alive = closeRound();
    if (!alive)
        return;

    apptypes::Recall recall;
    // Counts the items that were clean in all their typing turns: with a and b in the clean set
    // and b also in the missed set, the result is 1.
    recall.ok = std::count_if(cleanRefs_.begin(), cleanRefs_.end(),
                              [&](const std::string &r) { return !missedRefs_.contains(r); });
    // Taking the larger size keeps unreached items in the total: 3 changes in a lesson of 10 items
    // give 10.
    recall.total = static_cast<long long>(std::max(roundChanges_.size(), segs_.size()));
    recall.hint = store_->display().hint;
    for (const auto &c : roundChanges_)
        recall.refs.push_back(c.ref);
    recall.missed.assign(missedRefs_.begin(), missedRefs_.end());
    app_.results->complete(unitID_, skill_, measure(), series_, recall, roundChanges_);
}

void StudyHost::exit() {
    const std::shared_ptr<const void> alive = closeRound();
    if (!alive)
        return;
    // closeRound has already set closed_, so armCloseGuard can no longer bring back the warning
    // that this call clears.
    recordLeave();
    if (!guarding_)
        app_.navigation->showMainScreen();
}

void StudyHost::recordLeave() {
    const apptypes::Measure m = measure();
    app_.results->setPending(std::nullopt);
    app_.navigation->setActiveNewBatchUnit(std::nullopt);
    app_.navigation->setActiveNewBatchSkill(std::nullopt);
    app_.navigation->setActiveNewBatchRefs({});
    // The clean-up above happens for short rounds too; only the attempt is skipped. The comparison
    // is strict, so exactly 10000 ms is not recorded.
    if (!(m.ms > kPartialRoundMs))
        return;
    apptypes::Attempt attempt;
    attempt.id = newUUID();
    attempt.unit = unitID_;
    attempt.skill = skill_;
    attempt.wpm = static_cast<int>(m.wpm());
    attempt.acc = static_cast<int>(m.acc());
    // Fractions are cut off, so 12500 ms gives 12. The cap keeps the conversion to int within
    // range.
    attempt.seconds = static_cast<int>(std::min(m.ms / 1000.0, double{INT_MAX}));
    attempt.at = masteryv2::Date::fromUnixMs(clock_());
    attempt.done = false;
    app_.results->add(attempt);
    app_.results->setLastResult(attempt);
    app_.results->refreshDone();
    app_.results->scheduleSync(3);
    // Comes after add, so the reminders are planned from the state as it stands once the attempt
    // has been handed over.
    app_.reminders->schedule(app_.state->save());
}

void StudyHost::armCloseGuard() {
    // A turn stored after the round has closed must not put the warning back.
    if (closed_)
        return;
    const std::shared_ptr<const void> alive = lockApp();
    if (!alive)
        return;
    const qwcore::PhaseState &phase = store_->phase();
    // The coordinator keeps the callback, so a strong pointer here would hold the host in memory
    // after its screen is gone. With a weak one the callback then does nothing.
    const std::weak_ptr<StudyHost> self = weak_from_this();
    // Done: the items with a stored turn, each of which the saved state now counts as met (the
    // engine's item index stays on an item through all its steps).
    const auto done = static_cast<long long>(roundChanges_.size());
    app_.results->setPending(
        appservices::Pending{app_.content->unitTitle(unitID_), done, phase.itemCount, [self] {
                                 if (auto h = self.lock())
                                     h->closeGuard();
                             }});
}

void StudyHost::closeGuard() {
    if (closed_)
        return;
    // The exit below runs callbacks that may release other pointers to the host; this one keeps it
    // alive until the method returns.
    const std::shared_ptr<StudyHost> keep = shared_from_this();
    guarding_ = true;
    // An accepted exit comes back through the runner's exitRequested to exit, which closes the
    // round and, because guarding_ is set, does not change the screen. The test that follows
    // relies on this happening within the call.
    store_->shortcut({qwcore::ShortcutCmd::Type::exit, 0});
    if (closed_)
        return;
    // The store had already finished and dropped the exit.
    store_->effects()->cancelAll();
    // Also reached when exit found the coordinator gone and left the round open. The flag is set
    // in either case, but the leave is recorded only while the coordinator exists.
    closed_ = true;
    if (const std::shared_ptr<const void> alive = lockApp())
        recordLeave();
}

} // namespace studyhost

// The coordinator's side of a lesson round: opening it in a session host, the start sheet's
// choices, the self-rating log, the finished round and its attempt, and stages set by hand.

#include "App/Coordinator/AppCoordinator.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <algorithm>
#include <climits>

#include "App/Coordinator/LearnerOverrides.h"
#include "App/Queries/MasteryChanges.h"
#include "App/StudyHost/StudyHost.h"

namespace app {

using apptypes::SaveData;
using apptypes::Skill;

namespace {

// The skills for which openStudy looks for bilingual exercises first; any other goes straight to
// the ordinary lesson.
bool bilingualSkill(Skill skill) {
    return skill == Skill::writing || skill == Skill::reading || skill == Skill::listening ||
           skill == Skill::prompt;
}

// One paragraph of every chunk of every exercise, in order.
kqtyping::Lesson bilingualLesson(const std::string &unitID, Skill skill,
                                 const std::vector<kqcontent::BilingualExercise> &exercises) {
    std::vector<kqtyping::Seg> segs;
    for (const auto &exercise : exercises) {
        std::string question;
        // The passage is preferred and the transcript used only without one. The English prompt
        // follows after a blank line: context "A" with prompt "B" gives "A\n\nB", and without a
        // context just "B".
        if (const auto &context = exercise.passage ? exercise.passage : exercise.transcript)
            question = *context;
        if (!exercise.promptEn.empty())
            question += (question.empty() ? "" : "\n\n") + exercise.promptEn;
        for (const auto &chunk : exercise.chunks) {
            // Every chunk carries the full question of its exercise, so it can be shown whichever
            // chunk is being typed. The reference joins exercise and chunk: chunk 3 of "e1"
            // becomes "e1#3", which keeps equal chunk numbers of different exercises apart.
            kqtyping::Seg seg;
            seg.en = chunk.en + chunk.punctuationAfter;
            seg.vi = chunk.vi;
            seg.ref = exercise.id + "#" + std::to_string(chunk.id);
            seg.q = question;
            segs.push_back(std::move(seg));
        }
    }
    return {kqtyping::Lesson::Kind::passage,
            unitID + ":" + std::string(skill.rawValue()),
            {std::move(segs)}};
}

std::string newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

// Builds the lesson, picks the time sources and creates the host, which the coordinator keeps in
// study_ and shares with the caller. The result is null when there is no lesson or the host
// refuses it.
std::shared_ptr<studyhost::StudyHost>
AppCoordinator::openStudy(const std::string &unitID, Skill skill, foundation::Clock clock,
                          std::shared_ptr<foundation::Scheduler> scheduler) {
    std::optional<kqtyping::Lesson> built;
    std::string coreSkill(skill.rawValue());
    // The host is told "bilingual" only when exercises were really found. With none, the ordinary
    // lesson is built and the skill keeps its own raw name.
    if (bilingualSkill(skill))
        if (const auto exercises = bilingualExercises(unitID, skill, true);
            exercises && !exercises->empty()) {
            built = bilingualLesson(unitID, skill, *exercises);
            coreSkill = "bilingual";
        }
    if (!built)
        built = lesson(unitID, skill, std::nullopt, std::nullopt, true);
    // Without a lesson (nothing to review, a unit not loaded) no host opens; the study screen says
    // so.
    std::shared_ptr<studyhost::StudyHost> host;
    if (built) {
        // The caller's clock comes first, then the coordinator's own, then the system clock. The
        // scheduler has just two choices, the caller's or the event loop's.
        if (!clock)
            clock = clock_ ? clock_ : foundation::systemClock();
        if (!scheduler)
            scheduler = foundation::eventLoopScheduler();
        // The host's roles are made from a weak pointer, so the coordinator must itself be owned
        // by a shared_ptr; otherwise weak_from_this() gives an empty one.
        auto made = studyhost::StudyHost::create(studyhost::StudyHost::Roles::of(weak_from_this()),
                                                 unitID, skill, coreSkill, *built, std::move(clock),
                                                 std::move(scheduler));
        if (made)
            host = std::move(*made); // a refusal was logged by the host
    }
    // Assigned even when null, so a failed opening also lets go of the host of the round before.
    study_ = host;
    return host;
}

// An equal request returns early, so listeners hear of real changes only.
void AppCoordinator::setStartRequest(std::optional<StartRequest> request) {
    if (startRequest_ == request)
        return;
    startRequest_ = std::move(request);
    emit startRequestChanged();
}

void AppCoordinator::begin(const StartRequest &request, int hint, const std::string &voice,
                           bool sayShow) {
    update(
        [&](SaveData &s) {
            // A negative hint stands for adaptive hints and leaves the skill's stored level as it
            // was. Any other value turns adaptive hints off and is stored for this skill, capped
            // at 5, so 7 is kept as 5.
            if (hint < 0) {
                s.prefs.adaptiveHint = true;
            } else {
                s.prefs.adaptiveHint = false;
                s.prefs.hints[std::string(request.skill.rawValue())] = std::min(hint, 5);
            }
            s.prefs.voice = voice;
            s.prefs.sayShow = sayShow;
        },
        {.document = true});
    const StartRequest chosen = request; // clearing the sheet's request may free `request`
    setStartRequest(std::nullopt);
    open(chosen.unit, chosen.skill, false);
}

// ---- The self-rating log

void AppCoordinator::logSelfRate(const std::string &ref, int hint, int errs, int rating) {
    SelfRateEntry entry;
    entry.atMs = static_cast<std::int64_t>(now());
    // An item without a memory state keeps the entry's initial d and m. This looks at the state as
    // it is when the rating is logged, so call it before or after a memory change with that in
    // mind.
    if (const auto it = save_.progress.memory.find(ref); it != save_.progress.memory.end()) {
        entry.d = it->second.d;
        entry.m = it->second.m;
    }
    entry.errs = errs;
    entry.hint = hint;
    entry.ref = ref;
    entry.self = rating;
    // When no line can be made from the entry, nothing is appended to the file.
    if (const auto line = selfRateLine(entry))
        appendSelfRateLine(selfRateFile_, *line);
}

SelfRateSummary AppCoordinator::selfRateSummary() const {
    return selfRateTally_.summarize(selfRateFile_);
}

// ---- Finished rounds

void AppCoordinator::add(const apptypes::Attempt &attempt) {
    // Both parts are named as touched because the new attempt goes into the history while `dirty`
    // is a field of the document.
    update(
        [&](SaveData &s) {
            s.progress.history.push_back(attempt);
            s.dirty = true;
        },
        {.document = true, .history = true});
}

void AppCoordinator::finishSpeaking(const std::string &unit, int acc, int wpm, int seconds,
                                    bool done) {
    // A speaking round brings no series, recall or mastery changes, so those of the previous round
    // are cleared; otherwise they would appear to belong to this one.
    setPending(std::nullopt);
    lastSeries_.clear();
    lastRecall_.reset();
    lastRoundChanges_.clear();
    emit lastRoundChanged();

    apptypes::Attempt attempt;
    attempt.id = newUUID();
    attempt.unit = unit;
    attempt.skill = Skill::speaking;
    attempt.wpm = wpm;
    attempt.acc = acc;
    attempt.seconds = seconds;
    attempt.at = masteryv2::Date::fromUnixMs(now());
    attempt.done = done;
    add(attempt);
    setLastResult(attempt);
    refreshDone();
    scheduleSync(3);
    reminders().schedule(save_);
    // The callback copies the unit since it may run after this method has returned, when the
    // reference could be gone. A round that was broken off goes to the main screen and shows no
    // result.
    roundWritten([this, unit, done] {
        setScreen(done ? Screen::result(unit, Skill::speaking) : Screen::main());
    });
}

void AppCoordinator::complete(const std::string &unit, Skill skill,
                              const apptypes::Measure &measure,
                              const std::vector<long long> &series,
                              const std::optional<apptypes::Recall> &recall,
                              const std::vector<masteryv2::RoundMasteryChange> &roundChanges) {
    // The round is over, so the pending state and the active batch of new items are dropped before
    // anything else reads them.
    setPending(std::nullopt);
    setActiveNewBatchUnit(std::nullopt);
    setActiveNewBatchSkill(std::nullopt);
    setActiveNewBatchRefs({});

    lastSeries_ = series;
    lastRecall_ = recall;
    // Changes recorded during the round take precedence. Failing those, they are derived from the
    // recall and the saved state; with neither, the list is emptied so that the last round's
    // changes do not linger.
    if (!roundChanges.empty())
        lastRoundChanges_ = roundChanges;
    else if (recall)
        lastRoundChanges_ = appqueries::changesFromRecall(save_, items_, *recall);
    else
        lastRoundChanges_.clear();
    emit lastRoundChanged();

    apptypes::Attempt attempt;
    attempt.id = newUUID();
    attempt.unit = unit;
    attempt.skill = skill;
    // The values are limited before they are narrowed, since a number outside the range of int
    // would not survive the cast. Seconds are cut, not rounded: 90500 ms gives 90.5 and is stored
    // as 90. Negative values become 0.
    attempt.wpm = static_cast<int>(std::clamp<long long>(measure.wpm(), 0, INT_MAX));
    attempt.acc = static_cast<int>(std::clamp<long long>(measure.acc(), 0, INT_MAX));
    attempt.seconds = static_cast<int>(std::clamp(measure.ms / 1000.0, 0.0, double{INT_MAX}));
    attempt.at = masteryv2::Date::fromUnixMs(now());
    attempt.done = true;
    add(attempt);
    setLastResult(attempt);
    // This and the steps below must follow add, because the reminders and the count of finished
    // rounds are worked out from a history that already holds this attempt.
    refreshDone();
    scheduleSync(3);
    reminders().schedule(save_);

    // Only attempts marked done count, and the one just added is among them, so a count of 1 means
    // this is the first finished round in the history.
    const auto finished =
        std::count_if(save_.progress.history.begin(), save_.progress.history.end(),
                      [](const apptypes::Attempt &a) { return a.done; });
    if (finished == 1) {
        const std::map<std::string, std::string> props{{"unit", unit},
                                                       {"skill", std::string(skill.rawValue())}};
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now()));
        funnel_->track(kqprogress::FunnelEvent::first_lesson_complete, props, at);
        funnel_->track(kqprogress::FunnelEvent::aha_action, props, at);
    }
    // The round is on disk before its result shows.
    roundWritten([this, unit, skill] { setScreen(Screen::result(unit, skill)); });
}

// ---- Stages set by hand

masteryv2::MasteryStage AppCoordinator::masteryStage(const std::optional<std::string> &itemRef) {
    return appqueries::masteryStage(save_, itemRef);
}

void AppCoordinator::setManualMastery(const std::string &itemRef, int stage) {
    std::optional<masteryv2::MasteryLogEntry> entry;
    // Names the one item in both maps, so the update knows which memory state and which mastery
    // log were touched.
    SaveTouch touched{.document = true};
    touched.memory.insert(itemRef);
    touched.masteryHistory.insert(itemRef);
    update(
        [&](SaveData &s) {
            // The log entry is carried out of the update through a captured variable and read
            // below, which works because update runs the change before it returns.
            entry = appqueries::setStageByHand(s, itemRef, stage, newUUID(),
                                               masteryv2::Date::fromUnixMs(now()));
        },
        touched);
    // The last round's changes are corrected only if a log entry was made, and listeners are told
    // only if that altered the list.
    if (entry && appqueries::applyToRoundChanges(lastRoundChanges_, save_, *entry, itemRef))
        emit lastRoundChanged();
}

} // namespace app

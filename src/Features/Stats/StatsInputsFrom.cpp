/*
 * Collects what the statistics pane shows from the coordinator into one StatsInputs, by two
 * routes. The free function reads everything on the spot; StatsAggregates keeps the day tables,
 * attempt counts, memory health and confusions in maps until a coordinator signal clears them.
 * Both share readLive() for the values read at each call, and both work out the streak from the
 * table of all skills, even when one skill is chosen. A field added to one route has to be added
 * to the other.
 */
#include "Features/Stats/StatsInputsFrom.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Queries/DayStats.h"

namespace features::stats {

namespace {

// What the inputs read of the coordinator at each call; `days`, `allDays`, `attempts`,
// `health` and `confusions` are the caller's.
void readLive(app::AppCoordinator &app, std::optional<Skill> skill, StatsInputs &in) {
    // The hardest items are appended, so `in` has to arrive with an empty list.
    const apptypes::SaveData &save = app.save();
    in.rows = skill ? app.lessonStats(*skill) : app.skillStats();
    // Speaking gets its own lesson rows, but for the hardest items and the due reviews it is
    // treated like no skill at all: it fills `anyDue` and leaves `summary` as it was.
    const bool allSkills = !skill || *skill == Skill::speaking;
    const std::optional<Skill> narrowed = allSkills ? std::nullopt : skill;
    for (const auto &[item, stat] : app.hardest(narrowed))
        in.hardest.push_back({item.en.toStdString(), item.vi.toStdString(), stat,
                              app.masteryStage(item.ref.toStdString()).rawValue()});
    if (allSkills)
        in.anyDue = !app.dueBySkill().empty();
    else
        in.summary = app.reviewSummary(*skill);
    in.goalMinutes = save.prefs.goalMinutes;
    in.baselineCpm = save.progress.baselineCpm;
    in.adaptiveHint = save.prefs.adaptiveHint;
    in.skillHint = skill ? app.hint(*skill) : 5;
}

// The memory health card's skill: none for all skills and for speaking.
std::optional<Skill> healthSkill(std::optional<Skill> skill) {
    return !skill || *skill == Skill::speaking ? std::nullopt : skill;
}

} // namespace

StatsInputs statsInputs(app::AppCoordinator &app, int range, std::optional<Skill> skill) {
    StatsInputs in;
    const apptypes::SaveData &save = app.save();
    in.todayKey = app::AppCoordinator::dayKey(masteryv2::Date::fromUnixMs(app.nowMs()));
    in.range = range;
    in.skill = skill;
    in.allDays = app.days(std::nullopt);
    in.days = skill ? app.days(skill) : in.allDays;
    for (const apptypes::Attempt &a : save.progress.history)
        if (!skill || a.skill == *skill)
            ++in.attempts;
    readLive(app, skill, in);
    in.streak = appqueries::streak(in.allDays, in.todayKey); // from the day table just made
    in.health = app.memoryHealth(healthSkill(skill));
    in.confusions = app.topConfusions();
    return in;
}

StatsAggregates::StatsAggregates(app::AppCoordinator &app, QObject *parent)
    : QObject(parent), app_(app) {
    // The signals only empty the stores. Nothing is recomputed until the next inputs(), so several
    // signals in a row cost one aggregation.
    for (auto signal : {&app::AppCoordinator::saveChanged, &app::AppCoordinator::itemsChanged,
                        &app::AppCoordinator::doneSetChanged})
        connect(&app_, signal, this, &StatsAggregates::drop);
}

void StatsAggregates::drop() {
    bySkill_.clear();
    health_.clear();
    confusions_.reset();
}

// No skill is a key like the others and counts every attempt. The returned reference stays valid
// while other skills are inserted, since std::map does not move its entries, but ends with drop().
const StatsAggregates::OfSkill &StatsAggregates::ofSkill(std::optional<Skill> skill) {
    const auto found = bySkill_.find(skill);
    if (found != bySkill_.end())
        return found->second;
    OfSkill of;
    of.days = app_.days(skill);
    for (const apptypes::Attempt &a : app_.save().progress.history)
        if (!skill || a.skill == *skill)
            ++of.attempts;
    return bySkill_.emplace(skill, std::move(of)).first->second;
}

const appqueries::MemoryHealth &StatsAggregates::health(std::optional<Skill> skill) {
    const auto found = health_.find(skill);
    if (found != health_.end())
        return found->second;
    return health_.emplace(skill, app_.memoryHealth(skill)).first->second;
}

StatsInputs StatsAggregates::inputs(int range, std::optional<Skill> skill) {
    StatsInputs in;
    in.todayKey = app::AppCoordinator::dayKey(masteryv2::Date::fromUnixMs(app_.nowMs()));
    in.range = range;
    in.skill = skill;
    const OfSkill &all = ofSkill(std::nullopt);
    // Both references are used until the streak is read below, so nothing called in between may
    // emit a signal that runs drop().
    const OfSkill &of = skill ? ofSkill(skill) : all;
    in.allDays = all.days;
    in.days = of.days;
    in.attempts = of.attempts;
    readLive(app_, skill, in);
    in.streak = appqueries::streak(all.days, in.todayKey);
    // healthSkill() maps speaking to no skill, so the two share one stored entry.
    in.health = health(healthSkill(skill));
    // The optional tells "not read yet" from "read and empty", so an empty list is not fetched
    // again.
    if (!confusions_)
        confusions_ = app_.topConfusions();
    in.confusions = *confusions_;
    return in;
}

} // namespace features::stats

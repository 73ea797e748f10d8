#include "Features/Stats/StatsInputsFrom.h"

#include "App/Coordinator/AppCoordinator.h"

namespace features::stats {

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
    in.rows = skill ? app.lessonStats(*skill) : app.skillStats();
    const bool allSkills = !skill || *skill == Skill::speaking;
    const std::optional<Skill> narrowed = allSkills ? std::nullopt : skill;
    for (const auto &[item, stat] : app.hardest(narrowed))
        in.hardest.push_back({item.en.toStdString(), item.vi.toStdString(), stat,
                              app.masteryStage(item.ref.toStdString()).rawValue()});
    if (allSkills)
        in.anyDue = !app.dueBySkill().empty();
    else
        in.summary = app.reviewSummary(*skill);
    in.streak = app.streak();
    in.goalMinutes = save.prefs.goalMinutes;
    in.baselineCpm = save.progress.baselineCpm;
    in.health = app.memoryHealth(narrowed);
    in.confusions = app.topConfusions();
    in.adaptiveHint = save.prefs.adaptiveHint;
    in.skillHint = skill ? app.hint(*skill) : 5;
    return in;
}

} // namespace features::stats

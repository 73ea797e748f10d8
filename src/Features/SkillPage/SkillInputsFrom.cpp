/*
 * Collects into one SkillInputs what the skill page needs from the coordinator. Most fields are
 * read at once, while the facts of a single unit are left to a callback that asks the coordinator
 * when it is called. The result therefore refers to the coordinator and points at a catalog
 * instead of copying it, so it must not outlive either.
 */
#include "Features/SkillPage/SkillInputsFrom.h"

#include "App/Coordinator/AppCoordinator.h"
#include "Learner/MasteryV2/MasteryStage.h"

namespace skillpage {

namespace {

// Looks for the row of mastery 1 in the skill's configured table, or in the default table when
// none is configured. Without such a row the first one serves. A configured table that is empty
// does not bring back the default table: it gives a default-made row.
masteryv2::LessonStepRow firstStepRow(const apptypes::Prefs &prefs, apptypes::Skill skill) {
    const std::string raw(skill.rawValue());
    std::vector<masteryv2::LessonStepRow> table;
    if (const auto it = prefs.lessonStepConfigs.find(raw); it != prefs.lessonStepConfigs.end())
        table = it->second;
    else
        table = masteryv2::LessonStepRow::defaultTable(raw);
    for (const auto &row : table)
        if (row.mastery == 1)
            return row;
    return table.empty() ? masteryv2::LessonStepRow{} : table.front();
}

} // namespace

SkillInputs skillInputs(app::AppCoordinator &app, apptypes::Skill skill, CurriculumTrack track) {
    SkillInputs in;
    in.skill = skill;
    const auto catalogs = app.skillCatalogs().find(skill);
    // The skill's own catalog wins over the general one; with neither, the pointer is null.
    in.catalog = catalogs != app.skillCatalogs().end()
                     ? &catalogs->second
                     : (app.catalog() ? &*app.catalog() : nullptr);
    in.signedIn = app.hasAccount();
    // Speaking is never asked for a learn-new target, so those two fields keep their initial
    // values.
    if (skill != apptypes::Skill::speaking)
        if (const auto target = app.nextLearnNewTarget(skill)) {
            in.learnNewUnitID = target->unitID;
            in.learnNewBatch = target->batchCount;
        }
    if (const auto next = app.next(skill)) {
        in.nextUnitID = next->unit.id.toStdString();
        in.nextUnitTitle = next->unit.title.toStdString();
    }
    const auto summary = app.reviewSummary(skill);
    in.due = summary.due;
    in.weak = summary.weak;
    in.growing = summary.growing;
    in.total = summary.total;
    const auto &save = app.save();
    in.adaptiveHint = save.prefs.adaptiveHint;
    in.hint = app.hint(skill);
    in.stepRow = firstStepRow(save.prefs, skill);
    if (const auto &sample = app.sample())
        if (const auto id = app.sampleUnitID(skill))
            in.sample = SampleUnit{*id, sample->unitLevel, sample->unitTitle, sample->unitTopic,
                                   int(sample->unitRefs(*id).size())};
    in.track = track;
    // The save is read again inside the callback, so the facts are those of the moment of the
    // call.
    in.facts = [&app, skill](const std::string &unitID) {
        UnitFacts facts;
        const auto &save = app.save();
        const std::vector<std::string> refs = app.unitRefs(unitID, skill);
        facts.stages.reserve(refs.size());
        for (const std::string &ref : refs) {
            // Either record may be missing for a ref; the stage is then worked out from a null
            // stat or an empty manual value. Each ref yields one stage, in the order of the unit's
            // refs.
            const auto stat = save.progress.memory.find(ref);
            const auto manual = save.manualMastery.find(ref);
            facts.stages.push_back(masteryv2::MasteryStage::from(
                                       stat != save.progress.memory.end() ? &stat->second : nullptr,
                                       manual != save.manualMastery.end()
                                           ? std::optional<long long>(manual->second)
                                           : std::nullopt)
                                       .rawValue());
        }
        const auto progress = app.unitProgress(unitID, skill);
        facts.seen = progress.seen;
        facts.total = progress.total;
        facts.best = app.best(unitID, skill);
        return facts;
    };
    return in;
}

} // namespace skillpage

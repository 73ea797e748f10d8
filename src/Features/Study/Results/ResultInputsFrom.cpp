/*
 * Gathers into one plain value what the result screen shows about the round just finished, reading
 * the coordinator's saved progress, its last-round data and its review queries. Most fields are
 * copied straight over; the next review date, the recall lists and the memory levels are worked
 * out here. The recall part must come before the date is put into words, since it may bring that
 * date forward.
 */
#include "Features/Study/Results/ResultInputsFrom.h"

#include <algorithm>

#include "App/Coordinator/AppCoordinator.h"
#include "Learner/AppTypes/Measure.h"

namespace studyresults {

// The id and title of the unit that follows, or none at the end of the catalog.
std::optional<std::pair<std::string, std::string>>
unitAfter(const app::AppCoordinator &app, const std::string &unitID, Skill skill) {
    // A skill's own catalog takes precedence and the general one is used only when the skill has
    // none. If the own catalog has no following unit, the general one is not tried.
    const auto own = app.skillCatalogs().find(skill);
    const kqcontent::Catalog *catalog = own != app.skillCatalogs().end()
                                            ? &own->second
                                            : (app.catalog() ? &*app.catalog() : nullptr);
    if (!catalog)
        return std::nullopt;
    const auto next = catalog->unitAfter(QString::fromStdString(unitID));
    if (!next)
        return std::nullopt;
    return std::pair{next->unit.id.toStdString(), next->unit.title.toStdString()};
}

ResultInputs resultInputs(app::AppCoordinator &app, const std::string &unitID, Skill skill,
                          const std::optional<std::string> &selected) {
    ResultInputs in;
    const apptypes::SaveData &save = app.save();
    in.unitID = unitID;
    in.skill = skill;
    in.unitTitle = app.unitTitle(unitID);
    in.last = app.lastResult();
    in.previous = app.previous(unitID, skill);
    in.best = app.best(unitID, skill);
    // Counts finished rounds of this unit and skill, leaving out those whose speed was not
    // measured.
    in.measuredAttemptsOfUnit =
        int(std::count_if(save.progress.history.begin(), save.progress.history.end(),
                          [&](const apptypes::Attempt &a) {
                              return a.done && a.unit == unitID && a.skill == skill &&
                                     apptypes::speedMeasured(a.wpm);
                          }));
    in.changes = app.lastRoundChanges();
    in.selectedRef = selected;
    in.allowManualMastery = save.prefs.allowManualMastery;
    in.showMasteryReason = save.prefs.showMasteryReason;
    in.series = app.lastSeries();
    const appqueries::ReviewSummary summary = app.reviewSummary(skill);
    in.due = summary.due;
    in.weak = summary.weak;
    // Asked by skill here, and again by the round's items when there is a recall. If both give
    // none, in.nextReview keeps its default.
    std::optional<masteryv2::Date> next = app.nextReview(std::nullopt, skill);
    in.reviewLimit = app.activeReview().limit;
    // For speaking, or without a target, learnNewBatch keeps its default.
    if (skill != Skill::speaking)
        if (const auto target = app.nextLearnNewTarget(skill))
            in.learnNewBatch = target->batchCount;
    // The id "review" gets no next unit and, further down, no unitRefs.
    if (unitID == "review")
        in.nextUnit = {};
    else
        in.nextUnit = unitAfter(app, unitID, skill);
    in.guest = !app.account().has_value();
    in.recall = app.lastRecall();
    if (in.recall) {
        // The session host lists the round's items by reference: the learner sees the phrase.
        auto phrases = [&](std::vector<std::string> &list) {
            // Replaces entries in place; one that is unknown or has no English text keeps its
            // reference. Only `missed` and `passed` are rewritten, because `refs` is still needed
            // for the lookups below.
            for (std::string &entry : list) {
                const auto item = app.items().find(entry);
                if (item != app.items().end() && !item->second.en.isEmpty())
                    entry = item->second.en.toStdString();
            }
        };
        phrases(in.recall->missed);
        phrases(in.recall->passed);
        if (unitID != "review")
            in.unitRefs = app.unitRefs(unitID, skill);
        // Needs unitRefs filled first. A reference in both lists just gets the same level twice,
        // and one without a memory record gets no entry rather than a level of 0.
        for (const auto *refs : {&in.recall->refs, &in.unitRefs})
            for (const std::string &ref : *refs) {
                const auto it = save.progress.memory.find(ref);
                if (it != save.progress.memory.end())
                    in.memoryLevels[ref] = it->second.m;
            }
        // The round's items may not all be loaded lessons of the skill: the earlier date wins.
        if (const auto date = app.nextReview(in.recall->refs, std::nullopt))
            if (!next || *date < *next)
                next = date;
    }
    // Dates are told relative to the coordinator's clock, the one the rest of the screen reads.
    if (next)
        in.nextReview = apptypes::inSentence(*next, masteryv2::Date::fromUnixMs(app.nowMs()));
    in.baselineCpm = save.progress.baselineCpm;
    in.adaptiveHint = save.prefs.adaptiveHint;
    return in;
}

} // namespace studyresults
